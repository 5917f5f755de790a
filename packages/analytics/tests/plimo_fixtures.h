/*
 * Builds complete JSON replies, one function for each kind of object, with defaults that fit
 * together. The larger replies nest the smaller ones: detail wraps user, which takes the order
 * list it is given, and avatarDetail holds an avatar and an aiTask. Each call returns a Json value
 * of its own, so a test can overwrite a key without affecting another reply. An argument changes
 * only the keys built from it, and a test that needs related keys to follow has to set them
 * itself.
 */
#pragma once

// Well-formed answers of the Plimo user endpoints, for tests to break one key at a time.

#include "foundation/core/json.h"

#include <QString>

#include <cstdint>
#include <string>

namespace plimotest {

using foundation::Json;

// Amounts are in cents, so 1000 is ¥10.00. Passing another status leaves refund_cent at 0,
// refund_status null and can_refund true; a consistent refunded order needs those keys changed as
// well.
inline Json orderRecord(const std::string& id, std::int64_t amount = 1000, const std::string& status = "PAID")
{
    return Json{{"id", id},
                {"amount_cent", amount},
                {"channel", "WXPAY"},
                {"description", "会员月卡 ×1"},
                {"status", status},
                {"third_trade_no", "T" + id},
                {"refund_cent", 0},
                {"refund_pending", false},
                {"refund_status", nullptr},
                {"refund_no", nullptr},
                {"can_refund", true},
                {"paid_at", "2026-03-01T10:00:00+08:00"}};
}

// A different shape from orderRecord: the amount is payable_amount_cent, the channel is
// payment_channel, and the goods are a list of names with quantities instead of one description.
inline Json listOrder(const std::string& id)
{
    return Json{{"id", id},
                {"payable_amount_cent", 1000},
                {"payment_channel", "ALIPAY"},
                {"items", Json::array({Json{{"sku_name", "会员月卡"}, {"quantity", 1}}})},
                {"status", "PAID"}};
}

// A negative count means that payment_record_count is taken from the number of orders. An explicit
// count, 0 included, is used as given, so one order with a count of 3 describes a user whose list
// is only partly delivered. The inviter's name has spaces around it and the age is fractional, so
// a reader has to cope with both.
inline Json user(const std::string& id, Json orders = Json::array(), std::int64_t count = -1)
{
    return Json{{"id", id},
                {"nickname", "林小满"},
                {"avatar_url", "https://img.example/a.png"},
                {"gender", "FEMALE"},
                {"marriage_status", "SINGLE"},
                {"is_kol", false},
                {"has_missing_ai_content", false},
                {"inviter_nickname", " 周一 "},
                {"invited_count", 2},
                {"visit_count", 7},
                {"progress_percent", 40},
                {"progress_text", "已完成问卷"},
                {"payment_record_count", count < 0 ? static_cast<std::int64_t>(orders.size()) : count},
                {"payment_records", orders},
                {"coupons", Json::array({"新人券"})},
                {"last_visit_time", "2026-03-02T09:00:00Z"},
                {"registered_at", nullptr},
                {"age", 25.9},
                {"commission_rate", nullptr},
                {"commission_amount_cent", 0}};
}

// Hands orders and count on to user, so a negative count works the same way here. The totals
// beside it are fixed: revenue_cent stays 1000 whatever orders are passed.
inline Json detail(const std::string& id, Json orders = Json::array(), std::int64_t count = -1)
{
    return Json{{"user", user(id, orders, count)},
                {"source_type", "INVITE"},
                {"inviter_id", "9001"},
                {"inviter_nickname", "周一"},
                {"invite_visitors", 3},
                {"revenue_cent", 1000},
                {"refund_cent", 0},
                {"ai_cost_cent", 12.5},
                {"input_tokens", 100},
                {"output_tokens", 50},
                {"unpriced_calls", 0},
                {"coupons", Json::array({Json{{"name", "新人券"}, {"available", 1}, {"used", 0}}})},
                {"milestones", Json::array({Json{{"label", "注册"}, {"occurred_at", "2026-01-01T00:00:00Z"}}})}};
}

// refund_no is R plus the order id, the same rule as in preview, so a receipt and a preview for
// one order name the same refund. A failed status alone leaves the failure fields null and
// can_resume false.
inline Json receipt(const std::string& orderId, const std::string& status = "PROCESSING", std::int64_t amount = 1000)
{
    return Json{{"refund_id", "7001"},    {"order_id", orderId},  {"refund_no", "R" + orderId},
                {"status", status},       {"amount_cent", amount}, {"failure_code", nullptr},
                {"failure_message", nullptr}, {"attempt_status", nullptr}, {"can_resume", false},
                {"recovery_revision", nullptr}, {"recovery_batch", nullptr}};
}

// count and amount_cent describe the single entry in items, so a test that adds an entry has to
// raise both. expiresAt is a parameter so that a test can pass a time already gone by.
inline Json preview(const std::string& orderId, const std::string& expiresAt = "2030-01-01T00:00:00Z")
{
    return Json{{"batch_id", "B-1"},
                {"refund_no", "R" + orderId},
                {"order_id", orderId},
                {"failure_code", "CHANNEL_ERROR"},
                {"failure_message", "渠道余额不足"},
                {"count", 1},
                {"amount_cent", 1000},
                {"expires_at", expiresAt},
                {"items", Json::array({Json{{"order_id", orderId}, {"refund_no", "R" + orderId}, {"amount_cent", 1000}}})},
                {"scope_label", "本订单"},
                {"truncated", false},
                {"resolution_hint", nullptr}};
}

// finished_at stays null even for SUCCEEDED, so tests of durations or finish order set it
// themselves. The figures agree with each other: the costs 1 + 2.5 make 3.5, and the tokens and
// call_count match the single call 801.
inline Json aiTask(const std::string& id, const std::string& status = "SUCCEEDED")
{
    return Json{{"id", id},
                {"task_code", "FACE"},
                {"task_name", "面相分析"},
                {"parent_id", nullptr},
                {"history_count", 1},
                {"subject_type", "AVATAR"},
                {"subject_id", "501"},
                {"avatar_url", nullptr},
                {"status", status},
                {"created_at", "2026-03-01T10:00:00Z"},
                {"finished_at", nullptr},
                {"input_tokens", 10},
                {"output_tokens", 20},
                {"input_cost_cent", 1},
                {"output_cost_cent", 2.5},
                {"cost_cent", 3.5},
                {"call_count", 1},
                {"unpriced_calls", 0},
                {"input_missing", false},
                {"output_missing", false},
                {"can_rerun", true},
                {"can_recover_missing_recheck", nullptr},
                {"rerun_unavailable_reason", nullptr},
                {"models", Json::array({Json{{"provider", "openai"}, {"model_id", "gpt"}}})},
                {"calls", Json::array({Json{{"id", "801"},
                                            {"provider", "openai"},
                                            {"model_id", "gpt"},
                                            {"call_status", "OK"},
                                            {"input_tokens", 10},
                                            {"output_tokens", 20}}})}};
}

// status belongs to the avatar alone and is independent of the status that aiTask puts on a task.
inline Json avatar(const std::string& id, const std::string& status = "SUCCEEDED")
{
    return Json{{"id", id},
                {"avatar_name", "头像一"},
                {"avatar_url", "https://img.example/p.png"},
                {"thumbnail_url", nullptr},
                {"status", status},
                {"created_at", "2026-03-01T10:00:00Z"}};
}

// cost_cent and call_count equal those of the one task, so adding a task means raising them too.
// That task has the fixed subject_id 501, so avatar and task name the same subject only when id is
// 501.
inline Json avatarDetail(const std::string& id)
{
    return Json{{"avatar", avatar(id)},
                {"images", Json::array({Json{{"label", "原图"}, {"url", "https://img.example/p.png"}}})},
                {"tasks", Json::array({aiTask("601")})},
                {"cost_cent", 3.5},
                {"call_count", 1},
                {"unpriced_calls", 0}};
}

} // namespace plimotest
