/*
 * Turns picked statement files into one checked import plan and, when nothing stands in the way,
 * the archive to upload. Each file is read into a sheet and parsed on its own, then the plans are
 * merged, searched for duplicate keys across all files, and encoded. Problems in rows are
 * collected as issues in the plan, while an unreadable file or mixed templates end the whole
 * preparation with an exception. Logins that need account data are handed back to the caller, who
 * has to run the preparation again with the accounts to get a payload.
 */
#include "finance/data/statement_import/finance_import_preparation.h"

#include "finance/data/statement_import/finance_import_csv.h"
#include "finance/data/statement_import/xlsx_reader.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"
#include "foundation/core/zip_writer.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

namespace finance {

using foundation::ApiFailure;
using foundation::FormatFailure;
using foundation::Json;
using foundation::PickedFile;

namespace {

constexpr int kMaxRows = 10001;

const QString kMixedTemplates = QStringLiteral("请将所有文件整理为同一版本的模板");

// The format is chosen by content, not by file name: a ZIP archive, and so an .xlsx file, starts
// with "PK"; everything else is read as CSV. The predicate tells the reader which columns hold
// proofs.
ImportSheet readSheet(const PickedFile& file)
{
    const QByteArray& bytes = file.bytes;
    if (bytes.isEmpty()) {
        throw ApiFailure(QStringLiteral("文件为空"), 400);
    }
    if (bytes.startsWith("PK")) {
        return readXlsx(
            bytes, [](const QString& header) { return _proofColumn(_header(header)).has_value(); }, kMaxRows);
    }
    ImportSheet sheet;
    sheet.rows = csvRows(_decodeCsv(bytes), kMaxRows);
    return sheet;
}

// A missing key and a value that is not a string both give an empty text, so callers cannot tell
// them apart.
QString text(const Json& body, const char* key)
{
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

} // namespace

ImportPreparation _prepareImport(const QList<PickedFile>& files, Instant now, const QSet<QString>& categoryCodes,
                                 const std::optional<AlipayAccounts>& accounts)
{
    ImportPreparation result;
    // Without accounts, each unknown login is noted once in `result.logins` and answered with
    // none. With accounts, a missing login is simply none, and `logins` stays empty.
    const FindLogin findLogin = [&](const QString& login) -> std::optional<AlipayImportAccount> {
        if (!accounts) {
            if (!result.logins.contains(login)) {
                result.logins.append(login);
            }
            return std::nullopt;
        }
        const auto found = accounts->constFind(login);
        return found == accounts->cend() ? std::nullopt : std::optional<AlipayImportAccount>(*found);
    };
    const std::optional<QSet<QString>> codes(categoryCodes);
    const bool several = files.size() > 1;
    // The file name is put in front only when several files were picked. A failure without a
    // status becomes 400.
    const auto failed = [&](const PickedFile& file, const QString& message, std::optional<int> status, bool unreachable) {
        return ApiFailure(several ? file.name + QStringLiteral("：") + message : message, status.value_or(400),
                          std::nullopt, std::nullopt, unreachable);
    };

    std::vector<NamedImportPlan> plans;
    for (const PickedFile& file : files) {
        // The first failing file stops the loop. Format and API failures keep their own message,
        // and other standard exceptions get a general one.
        try {
            plans.push_back({file.name, parseFinanceImportSheet(readSheet(file), codes, findLogin, now)});
        } catch (const FormatFailure& failure) {
            throw failed(file, failure.message(), std::nullopt, false);
        } catch (const ApiFailure& failure) {
            throw failed(file, foundation::failureMessage(failure), failure.status(), failure.connectionFailed());
        } catch (const std::exception&) {
            throw failed(file, QStringLiteral("无法读取文件，请选择 .xlsx 或 .csv 文件"), std::nullopt, false);
        }
    }
    // Duplicates are looked for after merging, since two files may contain the same transaction.
    result.plan = _replacementPlan(mergeFinanceImportPlans(std::move(plans)));
    // Plans with open logins or issues, or without entries, are returned without a payload.
    if (result.logins.isEmpty() && result.plan.issues.empty() && !result.plan.entries.empty()) {
        result.payload = _encodePayload(result.plan);
    }
    return result;
}

// Joins the plans in file order. `entryFiles` and `issueFiles` run parallel to `entries` and
// `issues`, so each push to one needs a push to the other.
FinanceImportPlan mergeFinanceImportPlans(std::vector<NamedImportPlan> plans)
{
    // A single plan passes through without file names being added, so later row labels can do
    // without them.
    if (plans.size() == 1) {
        return std::move(plans.front().plan);
    }
    FinanceImportPlan merged;
    if (plans.empty()) {
        return merged;
    }
    merged.templateV2 = plans.front().plan.templateV2;
    for (const NamedImportPlan& named : plans) {
        if (named.plan.templateV2 != merged.templateV2) {
            throw ApiFailure(kMixedTemplates, 400);
        }
    }
    std::vector<std::pair<QString, ImportEntry>> later;
    for (NamedImportPlan& named : plans) {
        for (ImportEntry& entry : named.plan.entries) {
            // In the older template, entries that refer to parent transactions move behind all
            // others, across files. With P1 and child C1 in file A and P2 in file B, the order
            // becomes P1, P2, C1.
            if (!merged.templateV2 && !entry.origin.isEmpty()) {
                later.emplace_back(named.file, std::move(entry));
            } else {
                merged.entries.push_back(std::move(entry));
                merged.entryFiles.append(named.file);
            }
        }
        for (ImportIssue& issue : named.plan.issues) {
            merged.issues.push_back(std::move(issue));
            merged.issueFiles.append(named.file);
        }
    }
    for (auto& [file, entry] : later) {
        merged.entries.push_back(std::move(entry));
        merged.entryFiles.append(file);
    }
    return merged;
}

// Income is identified by the payee side and everything else by the payer side; bank flows use the
// account, other channels the id.
QString _importMerchant(const Json& body)
{
    const bool income = text(body, "finance_type") == u"INCOME";
    const bool bank = text(body, "payment_channel") == u"BANK";
    if (income) {
        return text(body, bank ? "payee_account" : "payee_id");
    }
    return text(body, bank ? "payer_account" : "payer_id");
}

// Reports each entry whose import key already occurred; it removes nothing. A plan that already
// has issues is returned as it is.
FinanceImportPlan _replacementPlan(FinanceImportPlan plan)
{
    if (!plan.issues.empty()) {
        return plan;
    }
    const bool named = !plan.entryFiles.isEmpty();
    std::map<std::vector<QString>, qsizetype> firstOfKey;
    for (qsizetype i = 0; i < qsizetype(plan.entries.size()); ++i) {
        const ImportEntry& entry = plan.entries[std::size_t(i)];
        const QString transNo = text(entry.body, "channel_trans_no");
        // Without a transaction number there is nothing to compare, so such rows are never
        // reported here.
        if (transNo.isEmpty()) {
            continue;
        }
        std::vector<QString> key;
        if (plan.templateV2) {
            key = {entry.dedupeKey.value_or(QString())};
        } else {
            // The refund number is part of the key, so several refunds of one transaction remain
            // distinct.
            key = {text(entry.body, "finance_type"), text(entry.body, "payment_channel"), _importMerchant(entry.body),
                   transNo, text(entry.body, "channel_refund_no")};
        }
        // The map keeps the first entry of a key. If rows 5, 9 and 12 share one, rows 9 and 12
        // each get an issue that points to row 5.
        const auto [first, inserted] = firstOfKey.try_emplace(key, i);
        if (inserted) {
            continue;
        }
        const qsizetype earlier = first->second;
        const QString label = _rowLabel(named ? plan.entryFiles.at(earlier) : QString(),
                                        plan.entries[std::size_t(earlier)].row);
        plan.issues.push_back({QStringLiteral("与") + label + QStringLiteral("的导入键重复，请只保留一行"), entry.row});
        if (named) {
            plan.issueFiles.append(plan.entryFiles.at(i));
        }
    }
    return plan;
}

// Builds an archive of the distinct proof files plus "rows.json", whose rows refer to those files
// by number. The count returned beside it is the number of distinct files.
ImportPayload _encodePayload(const FinanceImportPlan& plan)
{
    foundation::ZipEntries members;
    // A file's identity is its shared bytes: the reader hands out one object per embedded part.
    std::unordered_multimap<const char*, std::pair<QByteArray, qint64>> numbers;
    qint64 count = 0;
    // Gives a file its number, starting at 1, and adds it to the archive on first sight, as in
    // "proofs/1.png". The data address finds candidates and isSharedWith confirms them; equal
    // bytes in separate buffers get separate numbers.
    const auto numberOf = [&](const PickedFile& file) {
        const auto range = numbers.equal_range(file.bytes.constData());
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.first.isSharedWith(file.bytes)) {
                return it->second.second;
            }
        }
        const qint64 n = ++count;
        // The stored copy keeps the buffer alive, so its address cannot be reused for another file
        // while the map exists.
        numbers.emplace(file.bytes.constData(), std::pair(file.bytes, n));
        const qsizetype dot = file.name.lastIndexOf(u'.');
        const QString extension = dot < 0 ? file.name : file.name.mid(dot + 1);
        members.emplace_back(QStringLiteral("proofs/") + QString::number(n) + u'.' + extension, file.bytes);
        return n;
    };

    // "rows.json" is written member by member rather than as a copied tree:
    // ten thousand bodies are copied and freed otherwise just to be printed.
    std::string json = "[";
    json.reserve(std::size_t(plan.entries.size()) * 600);
    // One serializer appends every value to the text.
    nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(json), ' ',
                                                  Json::error_handler_t::replace);
    // Compact output with non-ASCII characters left unescaped; invalid UTF-8 is replaced instead
    // of throwing.
    const auto dump = [&](const Json& value) { serializer.dump(value, false, false, 0); };
    const auto numberList = [](const std::vector<qint64>& ids) {
        std::string list = "[";
        for (std::size_t i = 0; i < ids.size(); ++i) {
            list += (i ? "," : "") + std::to_string(ids[i]);
        }
        return list + "]";
    };
    for (const ImportEntry& entry : plan.entries) {
        // Starting with this field makes every flow carry it, as an empty list when the row has no
        // such attachment.
        std::vector<std::pair<std::string, std::vector<qint64>>> fields{{"invoice_asset_ids", {}}};
        for (const ImportAttachment& attachment : entry.attachments) {
            const qint64 n = numberOf(attachment.file);
            const std::string field = attachment.field.toStdString();
            auto slot = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == field; });
            if (slot == fields.end()) {
                slot = fields.insert(fields.end(), {field, {}});
            }
            // The same file attached twice to one field is listed once, but it may appear under
            // several fields.
            if (std::find(slot->second.begin(), slot->second.end(), n) == slot->second.end()) {
                slot->second.push_back(n);
            }
        }
        // The text starts as "[", so a length above one means a row has already been written.
        if (json.size() > 1) {
            json += ',';
        }
        json += "{\"row\":" + std::to_string(entry.row);
        if (entry.statementRows) {
            json += ",\"statement_rows\":";
            dump(*entry.statementRows);
        }
        if (!entry.origin.isEmpty()) {
            Json origin = Json::array();
            for (const QString& reference : entry.origin) {
                origin.push_back(reference.toStdString());
            }
            json += ",\"parent_transaction_nos\":";
            dump(origin);
        }
        json += ",\"flow\":{";
        // Marks the attachment fields already written in place of a body value, so that the last
        // loop adds only the others and no key appears twice.
        std::vector<bool> written(fields.size(), false);
        bool first = true;
        const auto key = [&](const std::string& name) {
            if (!first) {
                json += ',';
            }
            first = false;
            // The builder's keys are plain identifiers; anything else goes through the escaper.
            if (std::all_of(name.begin(), name.end(), [](char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)); })) {
                json += '"';
                json += name;
                json += "\":";
                return;
            }
            dump(Json(name));
            json += ':';
        };
        for (auto it = entry.body.begin(); it != entry.body.end(); ++it) {
            key(it.key());
            const auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == it.key(); });
            if (field == fields.end()) {
                dump(it.value());
            } else {
                // The file numbers replace whatever value the body held under this key.
                json += numberList(field->second);
                written[std::size_t(field - fields.begin())] = true;
            }
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!written[i]) {
                key(fields[i].first);
                json += numberList(fields[i].second);
            }
        }
        json += "}}";
    }
    json += ']';
    // Added last, when numberOf has already put every proof into the archive.
    members.emplace_back(QStringLiteral("rows.json"), QByteArray(json.data(), qsizetype(json.size())));
    return {foundation::writeZip(members, foundation::ZipCompression::store), count};
}

} // namespace finance
