#pragma once

// Whether every word of a question is drawn inside its bubble, and a stored chat of questions of one to
// twelve lines and of questions with long words, for the chat's and quick ask's tests.

#include "ask/views/QuestionView.h"
#include "client/JSON.h"
#include "service/Database.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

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
    // Every line the label draws ends inside it, a word longer than the line broken where it must be:
    // the document the label draws with, laid out at the label's width as it paints.
    auto* drawn = label->findChild<QTextDocument*>();
    ASSERT_TRUE(drawn) << what;
    drawn->setTextWidth(label->contentsRect().width());
    for (QTextBlock block = drawn->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int k = 0; k < layout->lineCount(); ++k) {
            const QTextLine line = layout->lineAt(k);
            const double right = layout->position().x() + line.x() + line.naturalTextWidth();
            EXPECT_LE(right, label->contentsRect().width() + 0.5)
                << what << ": line " << k << " of \"" << block.text().toStdString() << "\" runs to " << right
                << " in a label " << label->contentsRect().width() << " wide";
        }
    }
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

// Questions with a word wider than any bubble: a word of 138 characters, and a long hash.
inline QStringList questionsWithLongWords() {
    QString word;
    while (word.size() < 138)
        word += QStringLiteral("antidisestablishmentarianism");
    word.truncate(138);
    QString hash;
    for (int k = 0; k < 8; ++k)
        hash += QStringLiteral("9f86d081884c7d65");
    return {QStringLiteral("Is %1 one word?").arg(word), QStringLiteral("Which build made %1").arg(hash)};
}

// How many questions the stored chat holds, each with its answer after it.
inline qsizetype storedQuestionCount() {
    return 12 + questionsWithLongWords().size();
}

// Stores the chat "questions-chat" of nolvar-service's local account: twelve questions of one to twelve
// lines (the even ones typed as lines), then the questions with long words, each answered.
inline bool storeQuestionsChat(service::Database& db) {
    QStringList questions;
    for (int lines = 1; lines <= 12; ++lines)
        questions << questionOfLines(lines, lines % 2 == 0);
    questions << questionsWithLongWords();
    std::vector<std::vector<service::Database::Value>> rows;
    for (qsizetype k = 0; k < questions.size(); ++k) {
        const JSON question = JSON::object({{"role", "u"}, {"text", questions[k]}});
        const JSON answer = JSON::object({{"role", "m"}, {"text", QStringLiteral("Answer %1.").arg(k + 1)}});
        rows.push_back(
            {std::string("questions-chat"), std::int64_t(2 * k), question.encoded().toStdString()});
        rows.push_back(
            {std::string("questions-chat"), std::int64_t(2 * k + 1), answer.encoded().toStdString()});
    }
    return db.exec("INSERT INTO chats (id, workspace, title, snippet) VALUES ('questions-chat', "
                   "'personal-local', 'Questions', '')") &&
           db.execEach("INSERT INTO chat_messages (chat, position, message) VALUES (?, ?, ?)", rows);
}

} // namespace nolvar::test
