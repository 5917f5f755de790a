#!/usr/bin/env bash
# Remakes the statement-import workbooks: openpyxl writes each statement with
# its pictures, LibreOffice Calc opens and saves it again, so the committed
# files carry Calc's own parts, typed dates and drawing anchors. Run by hand
# (python3-openpyxl, python3-pil, libreoffice-calc-nogui); the tests never need
# those programs. The template file needs the built tree (see import_fixtures.md).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/python3 - <<'PY'
import sys, datetime
from openpyxl import Workbook
from openpyxl.drawing.image import Image
from PIL import Image as Picture
Picture.new("RGB", (24, 16), (200, 30, 30)).save("invoice.png")
Picture.new("RGB", (20, 20), (30, 200, 30)).save("payment.jpg", "JPEG")
current = ["支付时间","收支类型","分类CODE","支付渠道","渠道商户号","渠道账号","渠道名称","渠道交易号","记录金额","标题",
  "付款人姓名","付款人账号","收款人姓名","收款人账号","付款方商户号","收款方商户号","开票状态","报销状态","入账状态",
  "发票凭证","支付凭证","报销凭证","退款请求号（仅支付宝退款）","付款开户行（仅银行）","收款开户行（仅银行）","备注","关联的渠道交易号"]
wb = Workbook(); ws = wb.active; ws.title = "收支导入"
ws.append(current)
def row(values):
    r = [None] * len(current)
    for k, v in values.items(): r[current.index(k)] = v
    ws.append(r)
row({"支付时间": datetime.datetime(2026, 3, 1, 9, 30), "收支类型": "OUTCOME", "分类CODE": "RENT", "支付渠道": "ALIPAY",
     "渠道商户号": "2088001", "渠道交易号": "2026030100001", "记录金额": 1200.5, "标题": "三月房租", "收款人姓名": "房东",
     "开票状态": "已完成"})
row({"支付时间": "2026-03-02 14:00:00", "收支类型": "INCOME", "支付渠道": "BANK", "渠道账号": "6222000011112222",
     "渠道交易号": "B20260302", "记录金额": 86, "标题": "退押金", "付款人姓名": "物业", "收款人姓名": "本公司"})
ws.add_image(Image("invoice.png"), "T2")
ws.add_image(Image("payment.jpg"), "U3")
wb.save("import_current.xlsx")

first = ["父交易渠道交易号","渠道交易号","类型","项目分类","支付渠道","标题","金额(元)","支付时间","付款方名称","付款账号",
  "收款方名称","收款账号","入账状态","开票状态","报销状态","备注","原收入渠道交易号","发票凭证","支付凭证","报销凭证",
  "付款开户行","收款开户行","付款方商户号","收款方商户号"]
wb = Workbook(); ws = wb.active; ws.title = "流水"
ws.append(first)
def row1(values):
    r = [None] * len(first)
    for k, v in values.items(): r[first.index(k)] = v
    ws.append(r)
row1({"父交易渠道交易号": "W100", "渠道交易号": "W101", "类型": "支出", "支付渠道": "微信", "标题": "退款", "金额(元)": 20,
      "支付时间": datetime.datetime(2026, 2, 3, 8, 0), "收款方名称": "客户甲", "付款方商户号": "1900001", "报销状态": "不需要"})
row1({"渠道交易号": "W100", "类型": "收入", "支付渠道": "微信", "标题": "会员费", "金额(元)": 99.9,
      "支付时间": datetime.datetime(2026, 2, 1, 12, 0), "付款方名称": "客户甲", "收款方名称": "本公司", "收款方商户号": "1900001"})
ws.add_image(Image("payment.jpg"), "S3")
wb.save("import_first.xlsx")
PY
mkdir -p out
soffice --headless --convert-to xlsx --outdir out import_current.xlsx import_first.xlsx >/dev/null
cp out/import_current.xlsx "$here/import_current_by_calc.xlsx"
cp out/import_first.xlsx "$here/import_first_by_calc.xlsx"
if [ -n "${CORVANE_TEMPLATE_XLSX:-}" ]; then
  cp "$CORVANE_TEMPLATE_XLSX" template.xlsx
  soffice --headless --convert-to xlsx --outdir out template.xlsx >/dev/null
  cp out/template.xlsx "$here/import_template_by_calc.xlsx"
fi
