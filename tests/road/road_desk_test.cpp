// The desk itself: clicks land at a control's position, typed keys reach the focused control
// through the X server, and modal windows are answered by their rules or by Escape.
#include "tests/road/road.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using kivtest::road::Desk;

class RoadDesk : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString why = Desk::unavailableReason();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no input is
        // sent where the desk cannot work.
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }
};

// Each signal appends a word to events, so the list shows which control the input reached and in
// what order.
struct Form : QWidget {
    QComboBox* combo = new QComboBox(this);
    QPushButton* left = new QPushButton(QStringLiteral("Links"), this);
    QPushButton* right = new QPushButton(QStringLiteral("Rechts"), this);
    QStringList events;
    Form()
    {
        setWindowTitle(QStringLiteral("Desk"));
        // Has to come before the connect to lineEdit() below: a combo box that is not editable has
        // no line edit and returns null.
        combo->setEditable(true);
        auto* l = new QVBoxLayout(this);
        l->addWidget(combo);
        l->addWidget(left);
        l->addWidget(right);
        connect(left, &QPushButton::clicked, [this] { events << QStringLiteral("left"); });
        connect(right, &QPushButton::clicked, [this] { events << QStringLiteral("right"); });
        connect(combo->lineEdit(), &QLineEdit::returnPressed,
                [this] { events << QStringLiteral("return ") + combo->currentText(); });
        resize(300, 160);
    }
};

TEST_F(RoadDesk, ClicksLandWhereTheControlIsAndKeysReachTheFocusedControl)
{
    Desk desk;
    Form form;
    form.show();
    ASSERT_TRUE(desk.waitFor([&] { return form.isVisible(); }, 5000));
    // The lower button is clicked first, against the layout's order, so a click that lands on the
    // wrong control shows up in events.
    desk.click(form.right);
    desk.click(form.left);
    desk.click(form.combo->lineEdit());
    desk.type(QStringLiteral("VA260001"));
    desk.key(QStringLiteral("Return"));
    desk.waitFor([&] { return form.events.size() >= 3; }, 3000);
    EXPECT_EQ(form.events, (QStringList{"right", "left", "return VA260001"}));
}

TEST_F(RoadDesk, AModalIsAnsweredByItsRuleAndAnUnhandledOneWithEscape)
{
    Desk desk;
    desk.setUnhandledModalMs(500);
    Form form;
    form.show();
    ASSERT_TRUE(desk.waitFor([&] { return form.isVisible(); }, 5000));
    int asked = 0;
    // The handler stays inside question() until the box is closed. The test reads asked straight
    // after its click, so that click must not return before the rule has answered.
    QObject::connect(form.left, &QPushButton::clicked, [&] {
        asked = QMessageBox::question(&form, QStringLiteral("Frage"), QStringLiteral("Nochmals programmieren?"));
    });
    int unhandled = 0;
    QObject::connect(form.right, &QPushButton::clicked, [&] {
        QDialog d(&form);
        d.setWindowTitle(QStringLiteral("Niemand"));
        new QLabel(QStringLiteral("keine Regel"), &d);
        // 1 means rejected, as Escape does, 2 means closed in another way, and 0 would mean that
        // exec() never returned.
        unhandled = d.exec() == QDialog::Rejected ? 1 : 2;
    });
    desk.onModal(QStringLiteral("Nochmals"), [&](QWidget* dialog) { desk.click(Desk::button(dialog, QStringLiteral("&No"))); });
    desk.click(form.left);
    EXPECT_EQ(asked, QMessageBox::No);
    desk.click(form.right);
    EXPECT_EQ(unhandled, 1);
    // Two dialogs give three entries, because the unhandled one is listed again when Escape
    // answers it. The size is asserted first since the lines below index the list.
    ASSERT_EQ(desk.modalsSeen().size(), 3) << desk.modalsSeen().join("\n").toStdString();
    EXPECT_TRUE(desk.modalsSeen()[0].startsWith("Frage: ")) << desk.modalsSeen()[0].toStdString();
    EXPECT_TRUE(desk.modalsSeen()[0].contains("Nochmals programmieren?"));
    EXPECT_EQ(desk.modalsSeen()[2], QStringLiteral("(answered with Escape) Niemand: keine Regel"));
}

} // namespace
