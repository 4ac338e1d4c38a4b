// The installer window offscreen, in a sandbox, answered through the prompter double.
#include "uvxInstall.h"

#include "InstallerSandbox.h"
#include "ModalDriver.h"
#include "QtLanguage.h"
#include "QtPrinting.h"
#include "QtTexts.h"
#include "RecordingLauncher.h"
#include "RegistryStore.h"
#include "ScriptedPrompter.h"
#include "TextFit.h"
#include "uTZybWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace vx;
using vx::test::InstallerSandbox;
using vx::test::RecordingLauncher;
using vx::test::ScriptedPrompter;
using Values = QList<RegistryStore::Value>;

namespace {

// Shown and enabled: what a user can click.
bool offered(const TfvxInstall& window, TZybWizardButtonKind kind) {
    // The wizard hands out each button by kind; the tests only ask for kinds it has.
    const QPushButton* button = window.ZybWizard1->Button(kind);
    // isVisible is true only for a window that is shown, which open() does.
    return button->isVisible() && button->isEnabled();
}

void click(const TfvxInstall& window, TZybWizardButtonKind kind) {
    window.ZybWizard1->Button(kind)->click();
}

void chooseLanguage(TfvxInstall& window, int index) {
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it is
    // emitted by hand to run the window's handler.
    window.cbLanguage->setCurrentIndex(index);
    emit window.cbLanguage->activated(index);
}

QStringList memo(const QPlainTextEdit* edit) {
    // Blank lines are dropped, so the progress memo compares by its text lines only.
    return edit->toPlainText().split('\n', Qt::SkipEmptyParts);
}

bool ticked(const TfvxInstall& window, int module) {
    return window.clbModules->item(module)->checkState() == Qt::Checked;
}

// Welcome, licence with "I agree", parameters.
void goToParameters(TfvxInstall& window) {
    click(window, bkNext);
    // Next on the licence page is offered only while the box is ticked.
    window.cbLicence->setChecked(true);
    click(window, bkNext);
}

// The action starts from the event loop once the progress page shows.
void runQueuedAction() {
    // One pass over the event queue runs the action the progress page queued.
    QCoreApplication::processEvents();
}

class InstallerWindow : public ::testing::Test {
protected:
    // By default only the program name is passed; each call makes a new window over the same
    // sandbox.
    std::unique_ptr<TfvxInstall> open(const QStringList& arguments = {"Vornalex_Install"}) {
        auto window = std::make_unique<TfvxInstall>(box.environment(), arguments);
        window->show();
        return window;
    }
    void writeRecord(const Values& values) {
        // The uninstall record lives in the sandbox's registry file under the product's uninstall
        // key.
        RegistryStore(box.environment().registryFile).writeValues(uninstallKeyPath(), values);
    }
    Values record() {
        return RegistryStore(box.environment().registryFile).readValues(uninstallKeyPath());
    }
    // Declared first, so the sandbox is destroyed after the prompter and the launcher.
    InstallerSandbox box;
    ScriptedPrompter prompter;
    RecordingLauncher launcher;
};

TEST_F(InstallerWindow, FirstStartOffersTheInstallationInEnglish) {
    const auto window = open();
    EXPECT_EQ(window->ZybWizard1->ActivePage(), window->pWelcome);
    EXPECT_TRUE(window->rbInstall->isChecked());
    EXPECT_FALSE(window->rbUninstall->isEnabled());
    EXPECT_TRUE(offered(*window, bkNext));
    EXPECT_FALSE(offered(*window, bkBack));
    // The default folder lies inside the sandbox's data folder.
    EXPECT_EQ(window->eInstallationDir->text(), box.path("data/Vornalex"));
    EXPECT_EQ(window->eMenuDir->text(), "Vornalex");
    EXPECT_EQ(window->windowTitle(), "Vornalex installation");
    EXPECT_EQ(window->pWelcome->Header()->Subtitle()->Text(), "Vornalex installation");
    EXPECT_EQ(applicationTitle(), "Vornalex installation");
    EXPECT_EQ(window->mAgreement->toPlainText(), "LICENCE fixture");
    // The licence is copied to the temporary folder with a trailing line break that the memo does
    // not show.
    EXPECT_EQ(InstallerSandbox::readFile(box.path("tmp/Vornalex_Install-0/licence.txt")),
              "LICENCE fixture\n");
    EXPECT_TRUE(ticked(*window, 0) && ticked(*window, 1));
    EXPECT_EQ(window->stModuleComment->text(), "Application to create SQL-script installers.");
    EXPECT_TRUE(window->cbDesktopIcon->isChecked());
    // Opening the window writes the language record, here the default English.
    EXPECT_EQ(record(), (Values{{"Language", "English"}}));
    EXPECT_TRUE(prompter.prompts().isEmpty());
}

TEST_F(InstallerWindow, AnInstalledProductStartsInItsSavedLanguageAndWaitsForAChoice) {
    // A record with an UninstallString counts as installed; the lower-case "russian" still picks
    // Russian.
    writeRecord({{"UninstallString", box.path("data/Vornalex/vxuninst")}, {"Language", "russian"}});
    const auto window = open();
    // An installed product leaves both choices unchecked, so Next waits for one.
    EXPECT_FALSE(window->rbInstall->isChecked() || window->rbUninstall->isChecked());
    EXPECT_TRUE(window->rbUninstall->isEnabled());
    EXPECT_FALSE(offered(*window, bkNext));

    const QStringList texts{window->windowTitle(),
                            window->rbInstall->text(),
                            window->rbUninstall->text(),
                            window->ZybWizard1->ButtonNext()->Caption(),
                            window->ZybWizard1->ButtonCancel()->Caption(),
                            window->pLicence->Header()->Title()->Text(),
                            window->cbLicence->text(),
                            window->clbModules->item(0)->text(),
                            window->clbModules->item(1)->text(),
                            window->mAgreement->toPlainText()};
    EXPECT_EQ(texts, (QStringList{"Установка Vornalex", "Установить", "Деинсталировать", "Дальше >",
                                  "Отмена", "Шаг 2", "Я согласен", "Приложение", "Справка",
                                  "LIC_RUS fixture: лицензия"}));

    // The uninstallation road goes straight to the progress page, which asks first.
    window->rbUninstall->click();
    ASSERT_TRUE(offered(*window, bkNext));
    click(*window, bkNext);
    EXPECT_EQ(window->ZybWizard1->ActivePage(), window->pProgress);
    runQueuedAction();
    // Only the question is shown; the window closes and the record keeps its UninstallString.
    EXPECT_EQ(prompter.texts(), QStringList{"Удалить Vornalex?"});
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(record().value(0).first, "UninstallString");
}

TEST_F(InstallerWindow, ALanguageSwitchChangesTextsAndLicenceAndTicksBothModulesAgain) {
    // The guard puts Qt's own texts back into English, since the switch below changes them too.
    const auto english = qScopeGuard([] { vx::useQtLanguage("English"); });
    const auto window = open();
    // Module 1 is unticked first, so the check below shows that the switch ticks it again.
    window->clbModules->item(1)->setCheckState(Qt::Unchecked);
    chooseLanguage(*window, 1);
    EXPECT_EQ(window->windowTitle(), "Установка Vornalex");
    EXPECT_EQ(window->pWelcome->Header()->Subtitle()->Text(), "Установка Vornalex");
    EXPECT_EQ(window->pInstall->Header()->Subtitle()->Text(), "Параметры установки");
    EXPECT_EQ(window->ZybWizard1->ButtonBack()->Caption(), "< Назад");
    EXPECT_EQ(window->mAgreement->toPlainText(), "LIC_RUS fixture: лицензия");
    EXPECT_TRUE(ticked(*window, 0) && ticked(*window, 1));
    // The record is rewritten with the language's name as the list gives it.
    EXPECT_EQ(record(), (Values{{"Language", "Russian"}}));
    window->clbModules->setCurrentRow(1);
    EXPECT_EQ(window->stModuleComment->text(), "Справка");
    EXPECT_EQ(vx::test::qtCancelText(), "Отмена") << "Qt's own texts in the same language";

    chooseLanguage(*window, 0);
    window->clbModules->setCurrentRow(1);
    // The English comment for module 1 ends with a full stop, while the Russian one matches the
    // item's text.
    EXPECT_EQ(window->stModuleComment->text(), "Help.");
    EXPECT_EQ(window->rbInstall->text(), "Install");
    EXPECT_EQ(vx::test::qtCancelText(), "Cancel");
    EXPECT_EQ(record(), (Values{{"Language", "English"}}));
    EXPECT_TRUE(prompter.prompts().isEmpty());
}

struct CannotCreate {
    int language;
    const char* skipped;      // the line's start
    const char* cannotCreate; // %1 the file, %2 the system's reason
    const char* noOpener;
    const char* noSuchFile; // a reason the system gives, in the window's language
};

class FileFailureTexts : public InstallerWindow,
                         public testing::WithParamInterface<CannotCreate> {};

// A file that cannot be made is named in the window's language, in the error box that ends an
// installation and in the lines of the launchers left out, with a common reason of the system's in
// that language too; so is a help page that cannot open.
TEST_P(FileFailureTexts, NameTheFileInTheWindowsLanguage) {
    const auto english = qScopeGuard([] { vx::useQtLanguage("English"); });
    const CannotCreate& c = GetParam();
    // By default the reason is "Not a directory", since a plain file stands where a folder is
    // needed.
    const auto cannotCreate = [&](const QString& file, const QString& reason = "Not a directory") {
        return QString::fromUtf8(c.cannotCreate).arg(file, reason);
    };
    // "plain" is a file, so any path under it cannot be made.
    InstallerSandbox::writeFile(box.path("plain"), "a file where folders go");
    const auto install = [&] {
        auto window = open();
        chooseLanguage(*window, c.language);
        goToParameters(*window);
        click(*window, bkNext);
        runQueuedAction();
        return memo(window->mProgress);
    };
    // Programs under the plain file: the installation stops at the first file, the uninstaller,
    // and says so in the error box.
    box.environment().programsDir = box.path("plain");
    install();
    EXPECT_EQ(prompter.texts().value(0).toStdString(),
              cannotCreate(box.path("plain/Vornalex/vxuninst")).toStdString());

    // Programs can now be written, but the menu folder lies under the plain file and the desktop
    // folder does not exist.
    box.environment().programsDir = box.path("data");
    box.environment().menuRootDir = box.path("plain/applications");
    box.environment().desktopDir = box.path("home/NoDesktop/");
    // Each of the four menu entries gives one skipped line with the default reason.
    QStringList expected;
    for (const QString& entry : {vx::installed::UninstallEntry, vx::installed::ProgramEntry,
                                 vx::installed::LicenceEntry, vx::installed::HelpEntry})
        expected << QString::fromUtf8(c.skipped) +
                        cannotCreate(box.path("plain/applications/") + entry);
    const QStringList lines = install();
    // Only the lines naming the plain file are compared, so the other progress lines do not
    // matter.
    EXPECT_EQ(lines.filter(box.path("plain")).join('\n').toStdString(),
              expected.join('\n').toStdString());
    // The missing desktop folder gives the system's "no such file" reason in the window's
    // language.
    EXPECT_EQ(lines.filter("NoDesktop").join('\n').toStdString(),
              (QString::fromUtf8(c.skipped) +
               cannotCreate(box.path("home/NoDesktop/") + vx::installed::DesktopLauncher,
                            QString::fromUtf8(c.noSuchFile)))
                  .toStdString());

    // With no opener, Help fails; the expected message starts with the same Russian prefix in both
    // languages, and only the reason follows the window's language.
    launcher.hasOpener = false;
    const auto window = open();
    chooseLanguage(*window, c.language);
    click(*window, bkHelp);
    EXPECT_EQ(
        prompter.texts().last().toStdString(),
        ("Ошибка запуска файла: " + box.path("tmp/Vornalex_Install-0/Vornalex.help/index.htm") +
         " (" + QString::fromUtf8(c.noOpener) + ")")
            .toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, FileFailureTexts,
    testing::Values(CannotCreate{0, "Shortcut skipped: ", "Cannot create file \"%1\". %2",
                                 "no application could open it: xdg-open was not found; install "
                                 "xdg-utils",
                                 "No such file or directory"},
                    CannotCreate{1, "Ярлык пропущен: ", "Не удается создать файл \"%1\". %2",
                                 "ни одно приложение не смогло его открыть: не найден xdg-open; "
                                 "установите xdg-utils",
                                 "Нет такого файла или каталога"}));

TEST_F(InstallerWindow, ARecordWithAnUnknownLanguageOnlyStartsAFirstInstallationInEnglish) {
    // A record with a language but no UninstallString: English is used, and the product counts as
    // not installed.
    writeRecord({{"Language", "Deutsch"}});
    const auto window = open();
    EXPECT_EQ(window->cbLanguage->currentText(), "English");
    EXPECT_EQ(window->windowTitle(), "Vornalex installation");
    EXPECT_TRUE(window->rbInstall->isChecked());
    EXPECT_FALSE(window->rbUninstall->isEnabled());
    EXPECT_TRUE(prompter.prompts().isEmpty());
}

TEST_F(InstallerWindow, AFailedStartShowsItsReasonAndTheEmptyFolderIsRefusedLater) {
    // Opening needs the licence texts, so the start fails with a prompt but the window stays open
    // with an empty folder.
    box.environment().resourceRoot = ":/fixture_noexe/"; // no licence texts
    const auto window = open();
    EXPECT_EQ(prompter.texts(), QStringList{"Resource licence not found"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->eInstallationDir->text(), "");
    window->rbInstall->click();
    goToParameters(*window);
    click(*window, bkNext);
    // The empty folder is refused on the parameters page, which stays active.
    EXPECT_EQ(window->ZybWizard1->ActivePage(), window->pInstall);
    EXPECT_EQ(prompter.texts().last(), "Please enter a full installation folder path.");
}

TEST_F(InstallerWindow, NextWaitsForTheAgreementAndTheFolderBeforeTheInstallationRuns) {
    // "plain" is a file, so a folder under it cannot be created.
    InstallerSandbox::writeFile(box.path("plain"), "a file, not a folder");
    const auto window = open();
    click(*window, bkNext);
    ASSERT_EQ(window->ZybWizard1->ActivePage(), window->pLicence);
    EXPECT_FALSE(offered(*window, bkNext));
    window->cbLicence->click();
    EXPECT_TRUE(offered(*window, bkNext));
    window->cbLicence->click();
    EXPECT_FALSE(offered(*window, bkNext));
    window->cbLicence->click();
    click(*window, bkBack);
    ASSERT_EQ(window->ZybWizard1->ActivePage(), window->pWelcome);
    click(*window, bkNext);
    // Coming back to the licence page unticks the box.
    EXPECT_FALSE(window->cbLicence->isChecked()); // every visit asks again
    EXPECT_FALSE(offered(*window, bkNext));
    window->cbLicence->click();
    click(*window, bkNext);
    ASSERT_EQ(window->ZybWizard1->ActivePage(), window->pInstall);

    for (const QString& refused :
         {QString(), QString("Vornalex"), QString("~/Vornalex"), box.path("data/Vorna\nlex")}) {
        window->eInstallationDir->setText(refused);
        click(*window, bkNext);
        EXPECT_EQ(window->ZybWizard1->ActivePage(), window->pInstall) << refused.toStdString();
    }
    EXPECT_EQ(prompter.texts(), QStringList(4, "Please enter a full installation folder path."));

    // A folder the system cannot write into: the reason shows, the progress page stays with
    // Finish, which closes it.
    window->eInstallationDir->setText(box.path("plain/Vornalex"));
    click(*window, bkNext);
    runQueuedAction();
    EXPECT_EQ(prompter.texts().last(), "Cannot create file \"" +
                                           box.path("plain/Vornalex/vxuninst") +
                                           "\". Not a directory");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->ZybWizard1->ActivePage(), window->pProgress);
    EXPECT_FALSE(window->ZybWizard1->Button(bkCancel)->isVisible());
    EXPECT_FALSE(window->ZybWizard1->Button(bkBack)->isVisible());
    // The progress memo stops after the two steps taken before the failure.
    EXPECT_EQ(memo(window->mProgress), (QStringList{"Create dir..", "Copy files.."}));
    // The failed installation writes nothing more than the language.
    EXPECT_EQ(record(), (Values{{"Language", "English"}}));
    click(*window, bkFinish);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(InstallerWindow, APercentSignInTheFolderIsRefusedSayingSoInEitherLanguage) {
    const auto english = qScopeGuard([] { vx::useQtLanguage("English"); });
    const auto window = open();
    goToParameters(*window);
    window->eInstallationDir->setText(box.path("data/100% Vornalex"));
    // The same folder is tried once in each language, so each refusal comes in the language chosen
    // just before it.
    for (const int language : {0, 1}) {
        chooseLanguage(*window, language);
        click(*window, bkNext);
        EXPECT_EQ(window->ZybWizard1->ActivePage(), window->pInstall) << language;
    }
    EXPECT_EQ(prompter.texts(),
              (QStringList{"The character '%' cannot be used in the installation folder.",
                           "Символ '%' нельзя использовать в пути к папке установки."}));
}

#ifdef VX_SETUP_PROGRAM
TEST_F(InstallerWindow, TheLicencePageWrapsEachParagraphOfTheLicenceOnce) {
    const auto english = qScopeGuard([] { vx::useQtLanguage("English"); });
    // The built payload carries the real licences, unlike the fixture texts the other tests read.
    box.environment().resourceRoot = vx::test::builtPayloadRoot();
    const auto window = open();
    click(*window, bkNext);
    ASSERT_EQ(window->ZybWizard1->ActivePage(), window->pLicence);
    EXPECT_EQ(window->mAgreement->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    for (const int language : {0, 1}) {
        chooseLanguage(*window, language);
        // Paragraphs one empty line apart, each one line of text that only the page wraps.
        const QStringList paragraphs = window->mAgreement->toPlainText().split("\n\n");
        // More than three paragraphs, so the check below covers real text.
        EXPECT_GT(paragraphs.size(), 3) << language;
        EXPECT_EQ(paragraphs.filter("\n"), QStringList()) << language;
    }
}
#endif

TEST_F(InstallerWindow, TheInstallationRunsOnTheProgressPageAndClosesTheWindow) {
    const auto window = open();
    chooseLanguage(*window, 1);
    goToParameters(*window);
    const QString folder = box.path("data/My Vornalex");
    // The folder has a space in its name, to check that such a path is installed as given.
    box.requireInside({folder});
    window->eInstallationDir->setText(folder);
    // The desktop icon is turned off, so no desktop launcher may appear below.
    window->cbDesktopIcon->setChecked(false);
    click(*window, bkNext);
    ASSERT_EQ(window->ZybWizard1->ActivePage(), window->pProgress);
    runQueuedAction();
    EXPECT_EQ(memo(window->mProgress),
              (QStringList{"Создание директорий..", "Копирование файлов..",
                           "Создание ключей реестра..", "Vornalex успешно установлен."}));
    EXPECT_EQ(prompter.texts(), QStringList{"Vornalex успешно установлен."});
    EXPECT_EQ(prompter.prompts().value(0).caption, "Установка Vornalex");
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFileInfo::exists(folder + "/Vornalex"));
    EXPECT_FALSE(QFileInfo::exists(box.path("home/Desktop/Vornalex.desktop")));
    // The record points at the uninstaller in the chosen folder and keeps the chosen language.
    EXPECT_TRUE(record().contains({"UninstallString", folder + "/vxuninst"}));
    EXPECT_TRUE(record().contains({"Language", "Russian"}));
    // The licence menu entry points at the Russian licence file.
    EXPECT_TRUE(
        InstallerSandbox::readFile(box.path("data/applications/zelmorik-vornalex-licence.desktop"))
            .contains("lic_rus.txt"));
}

TEST_F(InstallerWindow, CancelAsksOnEveryPageThatOffersIt) {
    // Page 0 is the welcome, 1 the licence and 2 the parameters, which need the ticked box to be
    // reached.
    for (int page = 0; page < 3; ++page) {
        const auto window = open();
        if (page > 0)
            click(*window, bkNext);
        if (page > 1) {
            window->cbLicence->click();
            click(*window, bkNext);
        }
        ASSERT_EQ(window->ZybWizard1->GetActivePageIndex(), page);
        // A refused question keeps the window open; an accepted one closes it, which gives two
        // questions per page, six in all.
        prompter.answerOkCancel(false);
        click(*window, bkCancel);
        EXPECT_TRUE(window->isVisible()) << page;
        prompter.answerOkCancel(true);
        click(*window, bkCancel);
        EXPECT_FALSE(window->isVisible()) << page;
    }
    EXPECT_EQ(prompter.texts(), QStringList(6, "Cancel Vornalex installation?"));
}

// Every page at the window's fixed size: each caption shows its whole text and no caption runs
// into the control it names.
QStringList misfits(TfvxInstall& window) {
    const std::pair<QWidget*, QWidget*> captioned[] = {{window.Label6, window.cbLanguage},
                                                       {window.lContent, window.clbModules},
                                                       {window.lPath, window.eInstallationDir},
                                                       {window.lMenu, window.eMenuDir}};
    QStringList found;
    // Each page is made active in turn, so the texts of every page are measured.
    for (TZybWizardCustomPage* page : window.ZybWizard1->Pages()) {
        window.ZybWizard1->SetActivePage(page);
        found << vx::test::clippedTexts(&window);
    }
    for (const auto& [caption, control] : captioned)
        if (caption->geometry().intersects(control->geometry()))
            found << caption->objectName() + " runs into " + control->objectName();
    return found;
}

TEST_F(InstallerWindow, EveryCaptionFitsInEitherLanguage) {
    const auto english = open();
    EXPECT_EQ(misfits(*english), QStringList());
    // Both switches are measured, so texts left over from either language show up.
    chooseLanguage(*english, 1);
    EXPECT_EQ(misfits(*english), QStringList());
    chooseLanguage(*english, 0);
    EXPECT_EQ(misfits(*english), QStringList());

    // A window that opens in Russian from its record is measured too, not only one switched to it.
    writeRecord({{"Language", "Russian"}});
    const auto russian = open();
    EXPECT_EQ(misfits(*russian), QStringList());
}

TEST(InstallerWindowStart, TheUninstallSwitchOpensOnTheProgressPageAndAsks) {
    const struct {
        const char* argument;
        bool installed;
        bool answer;
        QStringList prompts;
        bool stays; // on the welcome page, open
    } cases[] = {
        {"-u", true, true, {"Uninstall Vornalex?", "Vornalex successfully uninstalled."}, false},
        {"-u", true, false, {"Uninstall Vornalex?"}, false},
        {"-u", false, true, {"Vornalex is not installed."}, false},
        {"-U", true, true, {}, true},
        {"/u", true, true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.argument) + (c.installed ? " installed" : " not installed") +
                     (c.answer ? " OK" : " Cancel"));
        InstallerSandbox box;
        ScriptedPrompter prompter;
        RecordingLauncher launcher;
        const QString uninstaller = box.path("data/Vornalex/vxuninst");
        RegistryStore(box.environment().registryFile)
            .writeValues(uninstallKeyPath(),
                         c.installed ? Values{{"UninstallString", uninstaller}} : Values{});
        prompter.answerOkCancel(c.answer);
        TfvxInstall window(box.environment(), {"Vornalex_Install", c.argument, "ignored"});
        window.show();
        // Page 3 is the progress page; a window left on the welcome page has not started an
        // uninstallation.
        EXPECT_EQ(window.ZybWizard1->GetActivePageIndex(), c.stays ? 0 : 3);
        runQueuedAction();
        EXPECT_EQ(prompter.texts(), c.prompts);
        EXPECT_EQ(window.isVisible(), c.stays);
        // Two prompts, the question and the success message, mean the uninstallation ran.
        const bool uninstalled = c.prompts.size() == 2;
        // The record's UninstallString is gone only after an uninstallation that ran.
        EXPECT_EQ(RegistryStore(box.environment().registryFile)
                      .valueExists(uninstallKeyPath(), "UninstallString"),
                  c.installed && !uninstalled);
        if (uninstalled) {
            EXPECT_EQ(memo(window.mProgress),
                      (QStringList{"delete register keys..", "delete files.."}));
            ASSERT_EQ(launcher.starts.size(), 1);
            // The uninstallation starts the installer's script from the temporary folder once.
            EXPECT_EQ(launcher.starts[0].arguments,
                      QStringList{box.path("tmp/Vornalex_Install-0/Vornalex_Install.sh")});
        } else {
            EXPECT_TRUE(launcher.starts.isEmpty());
        }
    }
}

TEST_F(InstallerWindow, AnUninstallationAfterAnotherOneFindsNoRecordAndDeletesNothing) {
    writeRecord({{"UninstallString", box.path("data/Vornalex/vxuninst")},
                 {"InstallDir", box.path("data/applications/Vornalex/")}});
    // The files beside the downloaded installer, where a missing record used to point.
    for (const char* file : {"licence.txt", "Vornalex.ini"})
        InstallerSandbox::writeFile(box.path("dl/") + file, "the user's");
    // Opened while the record exists, so this window offers the uninstallation.
    const auto stayedOpen = open();
    // Two windows with "-u" queue their actions; the first one found by the event loop removes the
    // product.
    const auto first = open({"Vornalex_Install", "-u"});
    const auto second = open({"Vornalex_Install", "-u"});
    prompter.answerOkCancel(true);
    prompter.answerOkCancel(true);
    // One pass runs both queued actions: one question and success, then "not installed" for the
    // second window.
    runQueuedAction();
    stayedOpen->rbUninstall->click();
    click(*stayedOpen, bkNext);
    // The window opened first now finds no record either and says so.
    runQueuedAction();

    EXPECT_EQ(prompter.texts(),
              (QStringList{"Uninstall Vornalex?", "Vornalex successfully uninstalled.",
                           "Vornalex is not installed.", "Vornalex is not installed."}));
    // Only the uninstallation that ran starts a script.
    EXPECT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(memo(second->mProgress), QStringList());
    EXPECT_FALSE(first->isVisible() || second->isVisible() || stayedOpen->isVisible());
    // The files beside the downloaded installer are left as they were.
    EXPECT_EQ(box.tree(box.path("dl")),
              (QStringList{"Vornalex.ini", "Vornalex_Install", "licence.txt"}));
}

TEST_F(InstallerWindow, HelpOpensTheHelpPagesCopiedToTheTemporaryFolder) {
    int contexts = 0;
    // The counter shows whether Help goes through the help-context handler; it is reset before the
    // checks.
    SetHelpContextHandler([&](int) { ++contexts; });
    const auto window = open();
    click(*window, bkHelp);
    SetHelpContextHandler({});
    const QString index = box.path("tmp/Vornalex_Install-0/Vornalex.help/index.htm");
    // Help opens the copied index page through the launcher instead.
    EXPECT_EQ(launcher.urls, QList<QUrl>{QUrl::fromLocalFile(index)});
    EXPECT_TRUE(QFileInfo::exists(index));
    EXPECT_EQ(contexts, 0);
    EXPECT_TRUE(prompter.prompts().isEmpty());
}

TEST_F(InstallerWindow, ClosedWindowsTakeTheirLicenceAndHelpCopiesAndTheTemporaryFolder) {
    const QString temp = box.path("tmp/Vornalex_Install-0");
    auto first = open();
    const auto second = open();
    // Russian plus Help copies the two licences and the help pages into the shared temporary
    // folder.
    chooseLanguage(*first, 1);
    click(*first, bkHelp);
    EXPECT_EQ(box.tree(temp), (QStringList{"Vornalex.help/", "Vornalex.help/English.htm",
                                           "Vornalex.help/Russian.htm", "Vornalex.help/index.htm",
                                           "lic_rus.txt", "licence.txt"}));
    // Closing one window removes the whole folder, although the other window is still open.
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(temp));
    // The window still open makes the folder again, as private as before.
    click(*second, bkHelp);
    // The folder is made again, with owner-only permissions.
    EXPECT_EQ(InstallerSandbox::fileMode(temp), 0700u);
    EXPECT_TRUE(QFileInfo::exists(temp + "/Vornalex.help/index.htm"));
    EXPECT_TRUE(prompter.prompts().isEmpty());
}

TEST_F(InstallerWindow, TheFolderBrowserReplacesTheInstallationFolderOnlyWhenAnswered) {
    // The folder exists, so the first browse starts from it.
    QDir().mkpath(box.path("data/Vornalex"));
    const auto window = open();
    goToParameters(*window);
    const QString chosen = box.path("home/Programs");
    // Two answers are queued: a chosen folder, then a cancel.
    prompter.answerFileName(chosen);
    prompter.answerFileName(std::nullopt);
    window->sbInstallationDir->click();
    EXPECT_EQ(window->eInstallationDir->text(), chosen);
    window->sbInstallationDir->click(); // cancelled; the folder does not exist, so no start
    EXPECT_EQ(window->eInstallationDir->text(), chosen);
    ASSERT_EQ(prompter.fileRequests().size(), 2);
    EXPECT_EQ(prompter.fileRequests()[0].title, "Select installation directory");
    // The first request starts from the existing installation folder.
    EXPECT_EQ(prompter.fileRequests()[0].directory, box.path("data/Vornalex"));
    EXPECT_EQ(prompter.fileRequests()[1].directory, "");
}

} // namespace

namespace {

// The uninstall switch with the system's message boxes: the question comes up over the
// progress page, captioned with the installer's title.
TEST(InstallerWindowMessageBoxes, TheUninstallSwitchAsksInARealBoxOverTheProgressPage) {
    // No scripted prompter here, so the prompts appear as real message boxes.
    InstallerSandbox box;
    RecordingLauncher launcher;
    RegistryStore(box.environment().registryFile)
        .writeValues(uninstallKeyPath(), {{"UninstallString", box.path("data/Vornalex/vxuninst")}});
    TfvxInstall window(box.environment(), {"Vornalex_Install", "-u"});
    window.show();
    QStringList seen;
    const auto answer = [&](QMessageBox* question) {
        seen << question->windowTitle() << question->text();
        EXPECT_EQ(window.ZybWizard1->ActivePage(), window.pProgress);
        question->button(QMessageBox::Ok)->click();
    };
    // The handler for the second box is registered before the first box is answered, since
    // clicking Ok leads straight on to the second box.
    vx::test::onNextModalOf<QMessageBox>([&](QMessageBox* question) {
        vx::test::onNextModalOf<QMessageBox>(answer);
        answer(question);
    });
    runQueuedAction();
    EXPECT_EQ(seen, (QStringList{"Vornalex installation", "Uninstall Vornalex?",
                                 "Vornalex installation", "Vornalex successfully uninstalled."}));
    EXPECT_FALSE(window.isVisible());
    // The uninstallation ran once, after both boxes were answered with Ok.
    EXPECT_EQ(launcher.starts.size(), 1);
}

} // namespace
