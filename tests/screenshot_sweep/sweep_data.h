#pragma once

// The longest texts the screens must take, added to the development backend's
// demo data through its own endpoints before the sweep signs in, so that the
// checks see them: a role whose description has the full 255 characters, the
// longest nickname (32 characters) and a withdraw request rejected with a
// reason of the 255 characters its field takes (the sweep also types it into
// the rejection's field).

#include "finance/tests/statement_import/import_fixture.h"
#include "foundation/core/file_pickers.h"

#include "support/dev_backend.h"
#include "support/loopback_server.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <string>

namespace sweep {

inline std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// 255 characters: 12 of 21 and a closing 3.
inline std::string longRejectReason()
{
    return repeated("收款账号与实名认证信息不一致，近三个月多次", 12) + "请核对";
}

// A statement whose one row is wrong in every code column, which gives the
// longest message the import shows: each column's fault, joined.
inline QByteArray longestImportStatement()
{
    const QString stored = QStringLiteral("2.02512150000123E+017");
    const importtest::Values row = importtest::currentRow({{"分类CODE", "FIN-TRAVEL-HUADONG-2025Q4"},
                                                           {"渠道商户号", stored},
                                                           {"渠道账号", stored},
                                                           {"渠道交易号", stored},
                                                           {"付款人账号", stored},
                                                           {"收款人账号", stored},
                                                           {"付款方商户号", stored},
                                                           {"收款方商户号", stored},
                                                           {"关联的渠道交易号", stored},
                                                           {"支付时间", "上周三下午"}});
    return importtest::csvFile("十二月对账单（含全部渠道、全部门店、全部收支类型的汇总明细）.csv",
                               importtest::templateHeaders(), {row})
        .bytes;
}

// The open dialog of the sweep: a statement for the import's picker, nothing
// for the others (no native dialog can open offscreen).
class SweepFileDialogs final : public foundation::FileDialogs {
public:
    explicit SweepFileDialogs(QString statement) : statement_(std::move(statement)) {}
    QCoro::Task<QStringList> openFiles(foundation::FileTypeGroup types, bool) override
    {
        QStringList chosen;
        if (types.extensions.contains(QStringLiteral("csv"))) {
            chosen.append(statement_);
        }
        co_return chosen;
    }
    QCoro::Task<std::optional<QString>> saveFile(QString, foundation::FileTypeGroup) override { co_return std::nullopt; }

private:
    QString statement_;
};

// Answers false when the backend refused one of them.
inline bool addLongTexts(testsupport::LoopbackServer& server)
{
    auto call = [&server](const std::string& method, const std::string& path, const nlohmann::json& body,
                          const std::string& token) {
        testsupport::RecordedRequest request;
        request.method = method;
        request.path = path;
        request.target = path;
        request.body = body.dump();
        request.headers = {{"Content-Type", "application/json"}};
        if (!token.empty()) {
            request.headers.emplace_back("Authorization", "Bearer " + token);
        }
        const testsupport::Responder responder = server.responderFor(method, path);
        testsupport::Answer missing;
        missing.status = 404;
        return responder ? responder(request) : missing;
    };
    const testsupport::Answer login =
        call("POST", "/api/auth/login",
             {{"account", testsupport::DevBackend::kDemoAccount},
              {"password", testsupport::DevBackend::kDefaultDemoPassword}},
             {});
    const auto signedIn = nlohmann::json::parse(login.body, nullptr, false);
    if (login.status != 200 || !signedIn.is_object()) {
        return false;
    }
    const nlohmann::json& data = signedIn.contains("data") ? signedIn["data"] : signedIn;
    if (!data.contains("access_token")) {
        return false;
    }
    const std::string token = data["access_token"].get<std::string>();
    // 255 characters: "渠道结算与对账复核" is 9, and 28 of them make 252.
    const std::string description = repeated("渠道结算与对账复核", 28) + "说明。";
    const testsupport::Answer role =
        call("POST", "/api/roles", {{"name", "渠道结算复核"}, {"description", description}}, token);
    // 32 characters.
    const testsupport::Answer profile =
        call("PATCH", "/api/me/profile", {{"nickname", "演示用户·华东大区渠道结算与对账复核组负责人兼财务总监助理兼秘书"}}, token);
    const testsupport::Answer rejected =
        call("POST", "/api/growth-marketing/plimo/withdraw-tasks/90002/decision",
             {{"approve", false}, {"admin_password", testsupport::DevBackend::kDefaultDemoPassword},
              {"reason", longRejectReason()}},
             token);
    return role.status == 200 && profile.status == 200 && rejected.status == 200;
}

} // namespace sweep
