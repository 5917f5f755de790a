/*
 * Holds the editable state of one model definition or route chain and turns it into the body of a
 * save request. The constructor copies a loaded item into text fields and shared drafts, the form
 * edits those, and validate() parses them back. Problems are gathered under field keys such as
 * "name" or "node.0.attempts" and thrown together, so the form can show them at once. For chains,
 * fetch() supplies the model list through which selectNode() and the node checks look up a pick,
 * so it has to be loaded first.
 */
#include "projects/view_models/plimo_configuration_editor_model.h"

#include "foundation/core/format_failure.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace projects {

using foundation::FieldFailures;
using foundation::FormatFailure;
using foundation::jsonMember;

namespace {

// Up to this value a double holds every integer exactly; beyond it, a JSON reader that uses
// doubles could round a limit.
constexpr std::int64_t kMaxSafeInteger = 9007199254740991;  // 2^53 - 1

// The first message for a key wins. A repeated key adds no entry, which matters to code that
// compares the size of the list.
void put(FieldFailures::Fields& errors, const QString& key, const QString& message)
{
    for (const auto& entry : errors) {
        if (entry.first == key) {
            return;
        }
    }
    errors.emplace_back(key, message);
}

// A decimal integer in [min, max], or none.
std::optional<std::int64_t> decimalInteger(const QString& text, std::int64_t min, std::int64_t max)
{
    // Nineteen digits always fit in an unsigned 64-bit integer, so parsing cannot overflow before
    // the range is checked.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,19}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = trimmed.toULongLong(&ok);
    if (!ok || value < static_cast<qulonglong>(min) || value > static_cast<qulonglong>(max)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

// A plain decimal (an exponent is allowed too), finite.
std::optional<double> decimalNumber(const QString& text)
{
    // Lets through "1.", ".5" and "1e-1" but not "nan", "inf" or a decimal comma. Spaces are
    // refused too, so the caller trims first.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!number.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The pattern alone is not enough: "1e999" matches it but has no finite value.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QStringList textList(const Json& value, const char* key)
{
    if (!value.is_array()) {
        throw FormatFailure(QStringLiteral("接口字段 ") + QLatin1String(key) + QStringLiteral(" 必须为字符串列表"));
    }
    QStringList out;
    for (const Json& element : value) {
        if (!element.is_string()) {
            throw FormatFailure(QStringLiteral("接口字段 ") + QLatin1String(key) +
                                QStringLiteral(" 必须为字符串列表"));
        }
        // Goes through the set helper, so a repeated entry is kept once, at its first position.
        setOrderedMember(out, QString::fromStdString(element.get<std::string>()), true);
    }
    return out;
}

Json textsJson(const QStringList& texts)
{
    Json out = Json::array();
    for (const QString& text : texts) {
        out.push_back(text.toStdString());
    }
    return out;
}

// A malformed model in the list matches nothing rather than breaking the form.
struct Candidate {
    QString status;
    QStringList capabilities;
    QString reasoning;
    QString webSearch;
};

// Finds the model a node may use: exactly one entry with that key, enabled and able to chat. Two
// entries with the same key count as no match, since nothing tells which one is meant.
std::optional<Candidate> candidateFor(const PlimoConfigurationItems& models, const QString& key)
{
    std::optional<Candidate> found;
    int matches = 0;
    for (const PlimoConfigurationItem& model : models) {
        try {
            if (model.modelKey() != key) {
                continue;
            }
            // Counted before the other fields are read. If one of those is malformed, matches is
            // already 1 while found is still empty, which is why both are tested below.
            ++matches;
            found = Candidate{model.status(), model.capabilities(), model.text("reasoning"), model.text("web_search")};
        } catch (const FormatFailure&) {
            continue;
        }
    }
    if (matches != 1 || !found || found->status != QLatin1String("ENABLED") ||
        !found->capabilities.contains(QStringLiteral("CHAT"))) {
        return std::nullopt;
    }
    return found;
}

} // namespace

// Treats the list as a set that remembers insertion order. Switching A off and on again in [A, B]
// gives [B, A].
void setOrderedMember(QStringList& set, const QString& value, bool on)
{
    if (on && !set.contains(value)) {
        set.append(value);
    } else if (!on) {
        set.removeAll(value);
    }
}

// Numbers are kept as text so that the form can hold half-typed input; value() parses them again.
RouteNodeDraft RouteNodeDraft::fromJson(const Json& node)
{
    RouteNodeDraft draft;
    draft.provider = foundation::jsonString(node, "provider");
    draft.modelId = foundation::jsonString(node, "model_id");
    draft.attempts = QString::number(foundation::jsonInt(node, "attempts"));
    draft.temperature = jsonValueText(jsonMember(node, "temperature"));
    draft.topP = jsonValueText(jsonMember(node, "top_p"));
    draft.reasoning = foundation::jsonBool(node, "reasoning");
    draft.webSearch = foundation::jsonBool(node, "web_search");
    draft.maxOutput = QString::number(foundation::jsonInt(node, "max_output_tokens"));
    return draft;
}

// Checks the whole node instead of stopping at the first problem, so one attempt to save reports
// all bad fields. Returns the JSON only when this call added no error.
std::optional<Json> RouteNodeDraft::value(const PlimoConfigurationItems& models, FieldFailures::Fields& errors,
                                          const QString& prefix) const
{
    // The size comparison needs a prefix that no earlier node used: put() adds nothing for a key
    // already present, so a shared prefix would hide a failure and let the empty optionals below
    // be dereferenced.
    const std::size_t before = errors.size();
    const auto candidate = candidateFor(models, modelKey());
    if (!candidate) {
        // Without a usable model there is no capability to compare with, so the reasoning check is
        // skipped.
        put(errors, prefix + QStringLiteral(".model"), QStringLiteral("节点需要启用的对话模型"));
    } else if ((candidate->reasoning == QLatin1String("MUST") && !reasoning) ||
               (candidate->reasoning == QLatin1String("UNSUPPORTED") && reasoning)) {
        put(errors, prefix + QStringLiteral(".reasoning"), QStringLiteral("思考开关不符合模型能力"));
    }
    // A model that must search the web is refused even with the switch off, because the node is
    // written with web_search false.
    if (webSearch || (candidate && candidate->webSearch == QLatin1String("MUST"))) {
        put(errors, prefix + QStringLiteral(".webSearch"), QStringLiteral("当前执行适配器尚未开放联网搜索"));
    }
    const auto attemptCount = decimalInteger(attempts, 1, 100);
    if (!attemptCount) {
        put(errors, prefix + QStringLiteral(".attempts"), QStringLiteral("调用次数需为 1–100"));
    }
    const auto outputLimit = decimalInteger(maxOutput, 1, 100000);
    if (!outputLimit) {
        put(errors, prefix + QStringLiteral(".maxOutput"), QStringLiteral("输出上限需为 1–100000"));
    }
    // Blank text means the parameter is not set and is no error; the body then carries null. Bad
    // input also returns none, but leaves a message behind, and the size check below tells the two
    // apart.
    auto sampling = [&](const QString& text, const QString& key, double max) -> std::optional<double> {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()) {
            return std::nullopt;
        }
        const auto number = decimalNumber(trimmed);
        if (!number || *number < 0 || *number > max) {
            put(errors, prefix + QLatin1Char('.') + key, QStringLiteral("采样参数超出范围"));
            return std::nullopt;
        }
        return number;
    };
    const auto temperatureValue = sampling(temperature, QStringLiteral("temperature"), 2);
    const auto topPValue = sampling(topP, QStringLiteral("topP"), 1);
    // Zero passes the 0 to 1 range above, so it is refused here, while a temperature of 0 is
    // accepted. Filling in both, say 0.7 and 0.9, is reported under topP.
    if ((topPValue && *topPValue == 0) || (topPValue && temperatureValue)) {
        put(errors, prefix + QStringLiteral(".topP"), QStringLiteral("Top P 必须大于 0，且不可同时指定 Temperature"));
    }
    // Past this point attemptCount and outputLimit are set, since a missing one has added an
    // error.
    if (errors.size() != before) {
        return std::nullopt;
    }
    Json node = Json::object();
    node["provider"] = provider.toStdString();
    node["model_id"] = modelId.toStdString();
    node["attempts"] = *attemptCount;
    node["reasoning"] = reasoning;
    node["web_search"] = false;
    node["temperature"] = temperatureValue ? Json(*temperatureValue) : Json(nullptr);
    node["top_p"] = topPValue ? Json(*topPValue) : Json(nullptr);
    node["max_output_tokens"] = *outputLimit;
    return node;
}

PlimoConfigurationEditorModel::PlimoConfigurationEditorModel(PlimoConfigurationRepository& repository,
                                                             PlimoConfigurationKind kind,
                                                             std::optional<PlimoConfigurationItem> item,
                                                             PlimoModelCache* cache, QObject* parent)
    : ResourceViewModel(parent), repository_(repository), kind_(kind), item_(std::move(item)), cache_(cache)
{
    // validateModel() reads item_ without testing it and relies on this check.
    if (kind_ == PlimoConfigurationKind::models && !item_) {
        throw std::invalid_argument("models are edited, never created here");
    }
    // These defaults stand for a new chain and for an item whose matching field is null.
    reasoning = QStringLiteral("OPTIONAL");
    webSearch = QStringLiteral("UNSUPPORTED");
    capabilities = {QStringLiteral("CHAT")};
    if (item_) {
        const Json& json = item_->json();
        name = item_->name();
        if (!jsonMember(json, "reasoning").is_null()) {
            reasoning = foundation::jsonString(json, "reasoning");
        }
        if (!jsonMember(json, "web_search").is_null()) {
            webSearch = foundation::jsonString(json, "web_search");
        }
        if (!jsonMember(json, "capabilities").is_null()) {
            capabilities = textList(jsonMember(json, "capabilities"), "capabilities");
        }
        const Json& attachment = jsonMember(json, "attachment");
        if (!attachment.is_null()) {
            foundation::jsonObject(attachment);
            if (!jsonMember(attachment, "FILE_TYPES").is_null()) {
                files = textList(jsonMember(attachment, "FILE_TYPES"), "FILE_TYPES");
            }
            count = jsonValueText(jsonMember(attachment, "MAX_FILE_COUNTS"));
            bytes = jsonValueText(jsonMember(attachment, "MAX_FILE_BYTES"));
            allBytes = jsonValueText(jsonMember(attachment, "MAX_ALL_FILE_BYTES"));
        }
    }
    if (kind_ == PlimoConfigurationKind::chains && item_) {
        for (const Json& node : item_->nodes()) {
            nodes_.append(std::make_shared<RouteNodeDraft>(RouteNodeDraft::fromJson(node)));
        }
    } else {
        // A new chain starts with one empty node, so the form has something to fill in. Model
        // editing gets the same draft, which validateModel() does not read.
        nodes_.append(std::make_shared<RouteNodeDraft>());
    }
}

QCoro::Task<PlimoConfigurationItems> PlimoConfigurationEditorModel::fetch()
{
    // The list serves to pick a chain's nodes, so editing a model makes no request.
    if (kind_ == PlimoConfigurationKind::models) {
        co_return PlimoConfigurationItems{};
    }
    // The lambda below captures this pointer instead of the view model, so the cached read needs
    // nothing from this object.
    PlimoConfigurationRepository* repository = &repository_;
    if (cache_ == nullptr) {
        co_return co_await readModels(repository);
    }
    co_return co_await cache_->read([repository] { return readModels(repository); });
}

QCoro::Task<PlimoConfigurationItems> PlimoConfigurationEditorModel::readModels(PlimoConfigurationRepository* repository)
{
    constexpr int kPage = 100;
    PlimoConfigurationItems all;
    for (std::int64_t page = 1;; ++page) {
        const PlimoConfigurationPage loaded =
            co_await repository->list(PlimoConfigurationKind::models, page, kPage, QString(), std::nullopt);
        all.append(loaded.items);
        // A total of 250 takes three pages, as 3 * 100 reaches it. The empty page test ends the
        // loop when the total promises more than the pages deliver.
        if (page * kPage >= loaded.total || loaded.items.isEmpty()) {
            break;
        }
    }
    co_return all;
}

void PlimoConfigurationEditorModel::addNode()
{
    // At the limit the call does nothing and sends no notification.
    if (nodes_.size() >= kMaxNodes) {
        return;
    }
    nodes_.append(std::make_shared<RouteNodeDraft>());
    notifyListeners();
}

void PlimoConfigurationEditorModel::removeNode(const RouteNodeDraftPtr& draft)
{
    // Drafts are compared by pointer, so two nodes with equal content stay distinct. The last node
    // cannot be removed.
    if (nodes_.size() <= 1 || !nodes_.removeOne(draft)) {
        return;
    }
    notifyListeners();
}

// The target counts positions after the node has been taken out: moving 0 to 2 in [A, B, C] gives
// [B, C, A].
void PlimoConfigurationEditorModel::reorderNode(qsizetype from, qsizetype to)
{
    if (from == to || from < 0 || from >= nodes_.size() || to < 0 || to >= nodes_.size()) {
        return;
    }
    RouteNodeDraftPtr moved = nodes_.takeAt(from);
    nodes_.insert(to, std::move(moved));
    notifyListeners();
}

void PlimoConfigurationEditorModel::selectNodeProvider(const RouteNodeDraftPtr& draft, const QString& provider)
{
    // Picking the same provider again must not wipe the chosen model.
    if (draft->provider == provider) {
        return;
    }
    draft->provider = provider;
    // A model id belongs to its provider, so the old pick and its switches go; attempts, sampling
    // and output limit stay.
    draft->modelId.clear();
    draft->reasoning = false;
    draft->webSearch = false;
    notifyListeners();
}

void PlimoConfigurationEditorModel::selectNode(const RouteNodeDraftPtr& draft, const QString& key)
{
    const auto models = data();
    if (!models) {
        throw std::invalid_argument("the model list is not loaded");
    }
    for (const PlimoConfigurationItem& model : *models) {
        if (model.modelKey() != key) {
            continue;
        }
        draft->provider = model.text("provider");
        draft->modelId = model.text("model_id");
        const QString modelReasoning = model.text("reasoning");
        // An optional capability leaves the user's switch alone. MUST turns it on and any other
        // value turns it off, which is what value() will demand.
        if (modelReasoning != QLatin1String("OPTIONAL")) {
            draft->reasoning = modelReasoning == QLatin1String("MUST");
        }
        notifyListeners();
        return;
    }
    throw std::invalid_argument("no loaded model has that key");
}

Json PlimoConfigurationEditorModel::validate() const
{
    FieldFailures::Fields errors;
    const QString trimmed = name.trimmed();
    const qsizetype limit = kind_ == PlimoConfigurationKind::models ? 128 : 100;
    // QString counts UTF-16 code units, as the server does.
    if (trimmed.isEmpty() || trimmed.size() > limit) {
        put(errors, QStringLiteral("name"), QStringLiteral("名称为空或过长"));
    }
    // Runs even when the name is bad, so its messages come out together with the others. On errors
    // it returns null, which the throw below keeps from reaching the caller.
    Json body = kind_ == PlimoConfigurationKind::models ? validateModel(errors) : validateChain(errors);
    if (!errors.empty()) {
        throw FieldFailures(std::move(errors));
    }
    return body;
}

Json PlimoConfigurationEditorModel::validateModel(FieldFailures::Fields& errors) const
{
    if (capabilities.isEmpty()) {
        put(errors, QStringLiteral("capabilities"), QStringLiteral("至少选择一种调用能力"));
    }
    // Blank text means no limit and is no error. Anything else has to be an integer from 1 up to
    // the largest exact one.
    auto positive = [&](const QString& text, const QString& key, const QString& label) -> std::optional<std::int64_t> {
        if (text.trimmed().isEmpty()) {
            return std::nullopt;
        }
        const auto value = decimalInteger(text, 1, kMaxSafeInteger);
        if (!value) {
            put(errors, key, label + QStringLiteral("必须为正整数"));
        }
        return value;
    };
    const bool withFiles = !files.isEmpty();
    std::optional<std::int64_t> single;
    std::optional<std::int64_t> all;
    Json countValue = 0;
    // With no file type chosen the limit texts are not even parsed: the count is sent as 0 and
    // both byte limits as null.
    if (withFiles) {
        single = positive(bytes, QStringLiteral("bytes"), QStringLiteral("单文件字节上限"));
        all = positive(allBytes, QStringLiteral("allBytes"), QStringLiteral("全部文件字节上限"));
    }
    // Compared only when both limits are given: 500 per file against 200 in total is refused,
    // while a blank on either side passes.
    if (single && all && *single > *all) {
        put(errors, QStringLiteral("bytes"), QStringLiteral("单文件上限不能大于全部文件上限"));
    }
    if (withFiles) {
        // "0" means no limit, as the server's own forms write it.
        const auto limit =
            count == QLatin1String("0") ? std::nullopt : positive(count, QStringLiteral("count"), QStringLiteral("附件数量"));
        // Null stands for "no limit" and differs from the 0 sent when no files are accepted.
        countValue = limit ? Json(*limit) : Json(nullptr);
    }
    if (!errors.empty()) {
        return nullptr;
    }
    Json attachment = Json::object();
    attachment["MAX_FILE_COUNTS"] = countValue;
    attachment["MAX_FILE_BYTES"] = single ? Json(*single) : Json(nullptr);
    attachment["MAX_ALL_FILE_BYTES"] = all ? Json(*all) : Json(nullptr);
    attachment["FILE_TYPES"] = textsJson(files);
    Json definition = Json::object();
    // Provider, model id and status come from the loaded item, so an edit cannot change them here.
    definition["provider"] = item_->text("provider").toStdString();
    definition["model_id"] = item_->text("model_id").toStdString();
    definition["model_name"] = name.trimmed().toStdString();
    definition["capabilities"] = textsJson(capabilities);
    definition["reasoning"] = reasoning.toStdString();
    definition["web_search"] = webSearch.toStdString();
    definition["status"] = item_->status().toStdString();
    definition["attachment"] = std::move(attachment);
    Json body = Json::object();
    body["definition"] = std::move(definition);
    // The definition as it was loaded goes along with the new one, so the receiver has both to
    // compare.
    body["expected_definition"] = item_->definition();
    return body;
}

Json PlimoConfigurationEditorModel::validateChain(FieldFailures::Fields& errors) const
{
    // Before the list has loaded this is empty, and each node then fails with a ".model" error.
    const PlimoConfigurationItems models = data().value_or(PlimoConfigurationItems{});
    Json routePlan = Json::array();
    std::int64_t attempts = 0;
    for (qsizetype i = 0; i < nodes_.size(); ++i) {
        const auto written = nodes_[i]->value(models, errors, QStringLiteral("node.") + QString::number(i));
        if (written) {
            // Only nodes that passed their own checks count towards the total.
            attempts += (*written)["attempts"].get<std::int64_t>();
            routePlan.push_back(*written);
        }
    }
    // One node may ask for up to 100 attempts, but so may the chain as a whole: nodes of 60 and 50
    // pass alone and fail together.
    if (nodes_.isEmpty() || attempts > 100) {
        put(errors, QStringLiteral("route"), QStringLiteral("降级链累计调用次数不能超过 100"));
    }
    if (!errors.empty()) {
        return nullptr;
    }
    Json body = Json::object();
    body["name"] = name.trimmed().toStdString();
    body["route_plan"] = std::move(routePlan);
    // The expected values describe the chain as loaded; a new chain has none and leaves them out.
    if (item_) {
        body["expected_name"] = item_->name().toStdString();
        body["expected_route_plan"] = jsonMember(item_->json(), "route_plan");
    }
    return body;
}

} // namespace projects
