// Qt's own translations: the standard buttons of the window's message boxes speak the user's
// language, while the dialogs built from templates keep their templates' texts.

#include <gtest/gtest.h>

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <memory>
#include <ostream>

#include "WindowTestSupport.h"
#include "qt/DialogControls.h"
#include "qt/QtStart.h"
#include "ui/VersionDlg.h"

namespace {

// Runs one test body per locale on a freshly opened main window. The fixture sets the default
// QLocale first and loads Qt's translator second, an order that matters if the loader goes by the
// default locale. The body then reads the OK text from a live message box, and compares it with
// the case, while a dialog built from CVersionDlg must read "OK" and "Cancel" under both locales.
// TearDown takes the translator out and restores the C locale, so neither leaks into later tests
// in the process.
struct LanguageCase {
    const char* locale;
    const char* okText;
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.locale;
}

class TranslationsTest : public MainWindowTest, public ::testing::WithParamInterface<LanguageCase> {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().locale)));
        m_translator.reset(LoadQtTranslations(*QCoreApplication::instance()));
    }
    void TearDown() override {
        // Detached while the pointer is still valid; a null translator is tolerated.
        if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
        QLocale::setDefault(QLocale::c());
        MainWindowTest::TearDown();
    }
    std::unique_ptr<QTranslator> m_translator;
};

TEST_P(TranslationsTest, BoxButtonsFollowTheLanguageAndTemplatesKeepTheirTexts) {
    const LanguageCase& c = GetParam();

    QString okText;
    // Must exist before ShowMessageBox, which blocks until the box closes. The text is copied
    // before the click that closes it.
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        okText = box->button(QMessageBox::Ok)->text();
        box->button(QMessageBox::Ok)->click();
    });
    window->Handle()->ShowMessageBox("串口读自行超时或有误", "ERROR", MessageIcon::Stop);
    EXPECT_EQ(okText, QString::fromUtf8(c.okText));

    // This dialog is never run: constructing it is enough for its controls to exist with their
    // texts.
    CVersionDlg question;
    QtDialogWindow dateQuestion(question);
    EXPECT_EQ(GetControlWindowText(dateQuestion.GetDlgItem(kIdOk)), "OK");
    EXPECT_EQ(GetControlWindowText(dateQuestion.GetDlgItem(kIdCancel)), "Cancel");
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationsTest,
                         ::testing::Values(LanguageCase{"zh_CN", "确定"},
                                           LanguageCase{"en_US", "OK"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                             return std::string(info.param.locale);
                         });

}  // namespace
