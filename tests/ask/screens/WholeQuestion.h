#pragma once

// Whether every word of a question is drawn inside its bubble, for the chat's and quick ask's tests.

#include "ask/views/QuestionView.h"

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

} // namespace nolvar::test
