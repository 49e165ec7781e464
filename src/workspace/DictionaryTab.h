#pragma once

#include "client/Space.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace nolvar {

class AppModel;
class IconButton;
class InputField;
class MButton;
class SpaceDictionary;

// The "dictionary" tab: the space's words (chips) and corrections (rows), each list with its add fields.
// Chips and rows stand for a position in the service's lists, so two equal words are two chips. The fields
// empty as soon as an add is sent and get their text back when the service refuses it; the lists change
// only when a reply arrives.
class DictionaryTab : public QWidget {
    Q_OBJECT
public:
    DictionaryTab(AppModel& app, const Space& space, QWidget* parent = nullptr);

    SpaceDictionary* model() const { return m_model; }
    // The chips' remove buttons and the rows' remove buttons, in list order.
    QList<QAbstractButton*> wordRemovers() const { return m_wordRemovers; }
    QList<IconButton*> correctionRemovers() const { return m_correctionRemovers; }
    InputField* wordField() const { return m_word; }
    InputField* heardField() const { return m_heard; }
    InputField* meantField() const { return m_meant; }
    MButton* addWordButton() const { return m_addWord; }
    MButton* addCorrectionButton() const { return m_addCorrection; }

    void addWord();
    void addCorrection();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showLists();
    void updateButtons();
    static QCoro::Task<> giveBackIfRefused(QPointer<DictionaryTab> self, QCoro::Task<bool> adding,
                                           QList<std::pair<InputField*, QString>> typed);
    // Tells a reader what a remove took away, once it has.
    static QCoro::Task<> sayRemoved(QPointer<DictionaryTab> self, QCoro::Task<bool> removing, QString what);

    SpaceDictionary* m_model;
    QWidget* m_words;
    QWidget* m_corrections;
    QList<QAbstractButton*> m_wordRemovers;
    QList<IconButton*> m_correctionRemovers;
    InputField* m_word;
    InputField* m_heard;
    InputField* m_meant;
    MButton* m_addWord;
    MButton* m_addCorrection;
};

} // namespace nolvar
