#pragma once

// Whether every word of a question is drawn inside its bubble, and a stored chat of questions of one to
// twelve lines, for the chat's and quick ask's tests.

#include "ask/views/QuestionView.h"
#include "client/JSON.h"
#include "service/Database.h"

#include <QLabel>
#include <QTextDocument>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace nolvar::test {

// The question's text laid out at the width its label has takes no more than the label's height, the label
// lies inside the bubble and the bubble inside the view, within its share of the view's width.
inline void expectWholeQuestion(QuestionView* view, const std::string& what) {
    ASSERT_TRUE(view) << what;
    auto* label = view->findChild<QLabel*>("questionText");
    ASSERT_TRUE(label) << what;
    QTextDocument laid;
    laid.setDefaultFont(label->font());
    laid.setDocumentMargin(0);
    laid.setHtml(label->text());
    laid.setTextWidth(label->contentsRect().width());
    const int needed = int(std::ceil(laid.size().height()));
    EXPECT_LE(needed, label->contentsRect().height())
        << what << ": " << needed << " high at " << label->contentsRect().width() << ", shown "
        << label->contentsRect().height();
    EXPECT_TRUE(view->bubble()->rect().contains(label->geometry())) << what;
    EXPECT_TRUE(view->rect().contains(view->bubble()->geometry())) << what;
    EXPECT_LE(view->bubble()->width(), int(std::floor(view->width() * 0.78)) + 1) << what;
}

// A question of `lines` sentences: typed as that many lines, or as one run that wraps.
inline QString questionOfLines(int lines, bool typed) {
    QStringList parts;
    for (int k = 0; k < lines; ++k)
        parts << QStringLiteral("Which sources mention the weekly sync, and what did we decide there?");
    return parts.join(typed ? QStringLiteral("\n") : QStringLiteral(" "));
}

// Stores the chat "questions-chat" of nolvar-service's local account: twelve questions of one to twelve
// lines (the even ones typed as lines), each answered.
inline bool storeQuestionsChat(service::Database& db) {
    std::vector<std::vector<service::Database::Value>> rows;
    for (int lines = 1; lines <= 12; ++lines) {
        const JSON question = JSON::object({{"role", "u"}, {"text", questionOfLines(lines, lines % 2 == 0)}});
        const JSON answer = JSON::object({{"role", "m"}, {"text", QStringLiteral("Answer %1.").arg(lines)}});
        rows.push_back(
            {std::string("questions-chat"), std::int64_t(2 * (lines - 1)), question.encoded().toStdString()});
        rows.push_back(
            {std::string("questions-chat"), std::int64_t(2 * lines - 1), answer.encoded().toStdString()});
    }
    return db.exec("INSERT INTO chats (id, workspace, title, snippet) VALUES ('questions-chat', "
                   "'personal-local', 'Questions', '')") &&
           db.execEach("INSERT INTO chat_messages (chat, position, message) VALUES (?, ?, ?)", rows);
}

} // namespace nolvar::test
