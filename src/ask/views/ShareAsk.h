#pragma once

#include <QWidget>

class QBoxLayout;

namespace nolvar {

class Badge;
class MButton;
class TokenLabel;

// The request, under an answer just rated, to share the chat so the team can improve the assistant: a
// "Beta" badge and the question, then Not now, Always and Share; on one line where the width allows, else
// the question above the buttons. It lies on a surface with a hairline border and fades in. The owner
// connects the three buttons.
class ShareAsk : public QWidget {
    Q_OBJECT
public:
    explicit ShareAsk(QWidget* parent = nullptr);

    MButton* notNowButton() const { return m_notNow; }
    MButton* alwaysButton() const { return m_always; }
    MButton* shareButton() const { return m_share; }
    // Whether the question and the buttons stand on one line at the present width.
    bool isOneLine() const { return m_oneLine; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether everything fits on one line in `width`.
    bool fitsOneLine(int width) const;
    int headerWidth() const;
    int buttonsWidth() const;
    void arrange(bool oneLine);

    QBoxLayout* m_arrangement = nullptr;
    QWidget* m_header = nullptr;
    Badge* m_badge = nullptr;
    QWidget* m_buttons = nullptr;
    TokenLabel* m_question = nullptr;
    MButton* m_notNow = nullptr;
    MButton* m_always = nullptr;
    MButton* m_share = nullptr;
    bool m_oneLine = true;
};

} // namespace nolvar
