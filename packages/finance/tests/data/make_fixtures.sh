#!/usr/bin/env bash
# Remakes the spreadsheet fixtures with real spreadsheet programs. Run by hand
# (needs python3-openpyxl, python3-pil and libreoffice-calc-nogui); the results
# are committed so the tests never need those programs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 1. openpyxl: shared strings, Chinese text, a date, amounts and a PNG anchored
#    in the proof column (openpyxl writes a drawing part with a one-cell anchor).
/usr/bin/python3 - "$here/openpyxl_statement.xlsx" "$work/proof.png" <<'PY'
import sys, datetime
from openpyxl import Workbook
from openpyxl.drawing.image import Image
from PIL import Image as Picture
out, png = sys.argv[1], sys.argv[2]
Picture.new("RGB", (24, 16), (200, 30, 30)).save(png)
wb = Workbook()
ws = wb.active
ws.title = "流水"
ws.append(["日期", "摘要", "金额", "凭证"])
ws.append([datetime.date(2026, 3, 1), "房租 March", 1200.5, None])
ws.append([datetime.date(2026, 3, 2), "办公用品", -86, None])
ws.append([None, None, None, None])
ws.append([datetime.date(2026, 3, 4), "房租 March", 0.25, "见附件"])
picture = Image(png)
ws.add_image(picture, "D2")
wb.save(out)
PY

# 2. LibreOffice Calc, from a CSV: Calc types the dates and amounts itself and
#    writes its own shared-string table and styles.
cat > "$work/calc_statement.csv" <<'CSV'
日期,摘要,金额,凭证
2026-03-01,微信转账 张三,1200.50,
2026-03-02,"含,逗号",-86,
2026-03-31,Alipay 退款,0.25,无
CSV
(cd "$work" && soffice --headless --infilter="CSV:44,34,76,1" --convert-to xlsx calc_statement.csv >/dev/null)
cp "$work/calc_statement.xlsx" "$here/calc_statement.xlsx"

# 3. LibreOffice Calc resaving the openpyxl file: Calc's own drawing parts for
#    the same picture.
cp "$here/openpyxl_statement.xlsx" "$work/resaved.xlsx"
mkdir -p "$work/out"
(cd "$work" && soffice --headless --convert-to xlsx --outdir out resaved.xlsx >/dev/null)
cp "$work/out/resaved.xlsx" "$here/calc_resaved_statement.xlsx"

# 4. Our writer's output read by Calc: the test writes the same sheet and
#    compares what it reads back with this CSV. Pass the built test program:
#    make_fixtures.sh path/to/finance_xlsx_real_files_test
if [ -n "${1:-}" ]; then
  CORVANE_WRITER_SAMPLE_OUT="$work/writer_sample.xlsx" "$1" --gtest_filter='WriteXlsxRealFiles.*' >/dev/null || true
  (cd "$work" && soffice --headless --convert-to "csv:Text - txt - csv (StarCalc):44,34,76,1" writer_sample.xlsx >/dev/null)
  cp "$work/writer_sample.csv" "$here/writer_sample_by_calc.csv"
fi
echo "fixtures written to $here"
