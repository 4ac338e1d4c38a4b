/*
 * Tests the login form TfCrfLogin against a fake server, with prompts answered by a scripted
 * prompter. The tests cover its components and captions in two languages, the 64-character
 * password rule, how Windows authentication locks fields and shapes the connection string, and the
 * filtering of typed and pasted text. They also cover the first field to get focus, the retry loop
 * of dialog mode against the single try of embedded mode, a login run from a worker thread,
 * command-line switches used by the first login only, and the database drop-down. Each modal
 * dialog is answered by an onNextModalOf handler set before the call that shows it.
 */
#include "crfLogin.h"
#include "DataAccess.h"
#include "Errors.h"
#include "FakeConnection.h"
#include "ModalDriver.h"
#include "QtPrinting.h"
#include "ScriptedPrompter.h"
#include "TextFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class LoginTest : public testing::Test {
protected:
    LoginTest() {
        // Only the program name, so a test meets command-line connection switches only when it
        // sets its own.
        setLoginArguments({"vornalex"});
        // Every form here works through the fixture's connection; ConnectNeedsAConnection clears
        // it to see the refusal.
        login.Connection = connection.get();
    }

    void fill(const QString& server, const QString& database, const QString& user,
              const QString& password, bool trusted = false) {
        login.SetServer(server);
        login.SetDatabase(database);
        login.SetUser(user);
        login.SetPassword(password);
        login.SetTrusted(trusted);
    }

    // Declared before the connection and the form, so the prompter and the server are constructed
    // first and destroyed last.
    vx::test::ScriptedPrompter prompter;
    vx::test::FakeServer server;
    std::unique_ptr<vx::Connection> connection = vx::createConnection();
    TfCrfLogin login;
};

TEST_F(LoginTest, OwnsItsComponentsByName) {
    // Each name is looked up in lower case, and the test expects a component for every one.
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "eServer", "eDB", "eUser",
                             "ePassword", "cbTrustConnection", "bOk", "bCancel"})
        EXPECT_NE(login.findComponent(QString::fromLatin1(name).toLower()), nullptr) << name;
    EXPECT_EQ(login.width(), 298);
    EXPECT_EQ(login.ePassword->echoMode(), QLineEdit::Password);
}

TEST_F(LoginTest, SpeaksEnglishAndRussian) {
    login.SetLanguage("Russian");
    EXPECT_EQ(login.windowTitle(), "Подсоединение к серверу");
    // Reads the seven captions afresh on each call, so the same lambda checks the texts after each
    // SetLanguage.
    const auto captions = [&] {
        return QStringList{login.Label1->text(),
                           login.Label2->text(),
                           login.Label3->text(),
                           login.Label4->text(),
                           login.cbTrustConnection->text(),
                           login.bOk->text(),
                           login.bCancel->text()};
    };
    EXPECT_EQ(captions(), (QStringList{"Сервер", "База", "Пользователь", "Пароль",
                                       "Использовать логин Windows", "Ok", "Отмена"}));
    // Switching back checks that every caption is replaced again, not only set once.
    login.SetLanguage("English");
    EXPECT_EQ(login.windowTitle(), "Login");
    EXPECT_EQ(captions(), (QStringList{"Server", "Database", "User", "Password", "Trust Connection",
                                       "Ok", "Cancel"}));
}

class LoginTexts : public LoginTest, public testing::WithParamInterface<const char*> {};

TEST_P(LoginTexts, TheDialogShowsItsWholeTexts) {
    login.SetLanguage(GetParam());
    login.show();
    // Processing events after show lets the layout run before clipped texts are measured.
    QApplication::processEvents();
    const QStringList clipped = vx::test::clippedTexts(&login);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, LoginTexts, testing::Values("English", "Russian"));

TEST_F(LoginTest, RefusesToStoreAPasswordThatWouldReadBackScrambled) {
    // 63 and 65 characters are both accepted; only a length of exactly 64 is refused.
    login.SetPassword(QString(63, 'x'));
    EXPECT_NO_THROW(login.CheckPasswordStorable());
    login.SetPassword(QString(65, 'x'));
    EXPECT_NO_THROW(login.CheckPasswordStorable());
    login.SetPassword(QString(64, 'x'));
    // English is set first, so the error message can be matched by its English start.
    login.SetLanguage("English");
    // A try block rather than EXPECT_THROW, so the message can be checked as well.
    try {
        login.CheckPasswordStorable();
        FAIL() << "a 64-character password was accepted";
    } catch (const vx::Error& e) {
        EXPECT_TRUE(e.message().startsWith("A password of exactly 64 characters"));
    }
}

TEST_F(LoginTest, WindowsAuthenticationLocksUserAndPassword) {
    fill("srv", "db", "sa", "pw", true);
    // With trust on, the string carries Integrated Security=SSPI and no User ID or Password,
    // although the user field still holds "sa".
    EXPECT_EQ(login.GetConnectionString(), "Provider=SQLOLEDB.1;Persist Security Info=False;"
                                           "Data Source=srv;Initial Catalog=db;"
                                           "Integrated Security=SSPI;");
    // Read-only fields are expected to take the palette's Button colour as their Base colour.
    const QColor grey = login.palette().color(QPalette::Button);
    for (QLineEdit* edit : {login.eUser, login.ePassword}) {
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->palette().color(QPalette::Base), grey);
    }
    EXPECT_EQ(login.GetUser(), "sa");

    // Clicking the box turns trust off: both fields become writable and white, and the string ends
    // with the user and password.
    login.cbTrustConnection->click();
    for (QLineEdit* edit : {login.eUser, login.ePassword}) {
        EXPECT_FALSE(edit->isReadOnly());
        EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white));
    }
    EXPECT_TRUE(login.GetConnectionString().endsWith(";User ID=sa;Password=pw"));
}

// What the program sets comes back whole: only what the user types or pastes is filtered.
TEST_F(LoginTest, DefinitionCarriesTheFieldsAndTheConnectionsTimeouts) {
    // Tabs, a line break and a control byte passed through the setters come back unchanged, while
    // the timeouts 5 and 0 come from the connection.
    fill("s\trv", "d\nb", "s\x01a", "p\tw");
    connection->setConnectionTimeout(5);
    connection->setCommandTimeout(0);
    EXPECT_EQ(login.definition(),
              (ConnectionDefinition{"s\trv", "d\nb", "s\x01a", "p\tw", false, 5, 0}));
}

struct StoredBreakCase {
    const char* what;
    int cursor;         // where in "se\ncret" the user types and pastes
    const char* typed;  // keys
    const char* pasted; // then the clipboard's text, when not empty
    const char* result;
};

class StoredLineBreak : public LoginTest, public testing::WithParamInterface<StoredBreakCase> {};

// A stored value that decodes to a line break keeps it through an edit of the rest of the field.
TEST_P(StoredLineBreak, StaysThroughAnEditOfTheRest) {
    // Each case is applied to all four fields in turn; the database field is a combo box, so its
    // line edit takes the keys.
    const StoredBreakCase& c = GetParam();
    fill("se\ncret", "se\ncret", "se\ncret", "se\ncret");
    for (QLineEdit* field : {login.eServer, login.eDB->lineEdit(), login.eUser, login.ePassword}) {
        field->setCursorPosition(c.cursor);
        QTest::keyClicks(field, c.typed);
        // The clipboard is used only when the case has text to paste.
        if (*c.pasted) {
            QGuiApplication::clipboard()->setText(c.pasted);
            field->paste();
        }
    }
    EXPECT_EQ(
        QStringList({login.GetServer(), login.GetDatabase(), login.GetUser(), login.GetPassword()}),
        QStringList(4, c.result));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, StoredLineBreak,
    testing::Values(StoredBreakCase{"TypedAtTheEnd", 7, "x", "", "se\ncretx"},
                    StoredBreakCase{"TypedBeforeTheBreak", 2, "x", "", "sex\ncret"},
                    StoredBreakCase{"PastedBeforeTheBreak", 2, "", "\ny", "sey\ncret"},
                    StoredBreakCase{"PastedAfterTheBreak", 3, "", "y\r\n", "se\nycret"}),
    [](const auto& info) { return std::string(info.param.what); });

struct FocusCase {
    const char* server;
    const char* database;
    const char* user;
    bool trusted;
    const char* focused;
};

class FormShowTest : public LoginTest, public testing::WithParamInterface<FocusCase> {};

TEST_P(FormShowTest, FocusesTheFirstFieldToFill) {
    const FocusCase& c = GetParam();
    fill(c.server, c.database, c.user, "", c.trusted);
    login.show();
    // ASSERT ends the test before objectName would be read through a null pointer.
    ASSERT_NE(login.focusWidget(), nullptr);
    EXPECT_EQ(login.focusWidget()->objectName(), c.focused);
}

INSTANTIATE_TEST_SUITE_P(Fields, FormShowTest,
                         testing::Values(FocusCase{"srv", "", "", false, "eDB"},
                                         FocusCase{"srv", "db", "", false, "eUser"},
                                         FocusCase{"srv", "db", "sa", false, "ePassword"},
                                         FocusCase{"srv", "db", "sa", true, "cbTrustConnection"},
                                         FocusCase{"", "db", "sa", false, "ePassword"}));

TEST_F(LoginTest, DialogAsksAgainAfterAFailureUntilConnected) {
    fill("srv", "db", "sa", "wrong");
    server.failOpen("Login failed for user 'sa'.");
    // The inner handler is registered while the first dialog runs, so it answers the dialog shown
    // again after the failed open.
    vx::test::onNextModalOf<TfCrfLogin>([&](TfCrfLogin* dialog) {
        dialog->bOk->click();
        vx::test::onNextModalOf<TfCrfLogin>([&](TfCrfLogin* again) {
            // The failure is cleared before the second OK, so only the second open succeeds.
            server.failOpen({});
            again->ePassword->setText("right");
            again->bOk->click();
        });
    });
    EXPECT_TRUE(login.Login());
    EXPECT_TRUE(connection->isOpen());
    // Exactly one error prompt appears between the two tries, holding the server's text.
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts()[0].icon, vx::PromptIcon::Error);
    EXPECT_EQ(prompter.prompts()[0].text, "Login failed for user 'sa'.");
    const QStringList opened = server.openedConnectionStrings();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].endsWith("Password=wrong"));
    EXPECT_TRUE(opened[1].endsWith("Password=right"));
}

TEST_F(LoginTest, CancelGivesUp) {
    fill("srv", "db", "sa", "pw");
    vx::test::onNextModalOf<TfCrfLogin>([](TfCrfLogin* dialog) { dialog->bCancel->click(); });
    // Cancel before any open: Login returns false and no connection string reaches the server.
    EXPECT_FALSE(login.Login());
    EXPECT_TRUE(server.openedConnectionStrings().isEmpty());
}

TEST_F(LoginTest, EmbeddedModeTriesOnce) {
    // The host is declared before the guard, so the guard unparents the form first; otherwise the
    // host's destructor would delete the fixture's form, which the fixture destroys again.
    QWidget host;
    login.setParent(&host);
    const auto release = qScopeGuard([&] { login.setParent(nullptr); });
    login.SetDialogMode(false);
    EXPECT_FALSE(login.IsDialogMode());
    // The stored height, or what the style's fields need.
    EXPECT_EQ(login.height(), std::max(125, login.minimumSizeHint().height()));
    fill("srv", "db", "sa", "pw");
    server.failOpen("Cannot open database \"db\".");
    // Embedded mode opens once, shows the error and returns false without a dialog.
    EXPECT_FALSE(login.Login());
    EXPECT_EQ(server.openedConnectionStrings().size(), 1);
    EXPECT_EQ(prompter.texts(), QStringList{"Cannot open database \"db\"."});
    EXPECT_FALSE(connection->isOpen());

    server.failOpen({});
    EXPECT_TRUE(login.Login());
    // Dialog mode is set back, so the form leaves the test as it came in.
    login.SetDialogMode(true);
    EXPECT_TRUE(login.IsDialogMode());
}

TEST_F(LoginTest, WorkerThreadLoginShowsTheDialogOnTheGuiThread) {
    fill("srv", "db", "sa", "pw");
    QThread* shownOn = nullptr;
    vx::test::onNextModalOf<TfCrfLogin>([&](TfCrfLogin* dialog) {
        shownOn = QThread::currentThread();
        dialog->bOk->click();
    });
    bool connected = false;
    QEventLoop loop;
    // The lambda captures locals by reference; they outlive the thread because it is waited for
    // before the test returns.
    QThread* worker = QThread::create([&] { connected = login.Login(); });
    // Connected before start, so a thread that finishes at once still quits the loop.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The GUI thread runs this loop, so the dialog the worker asks for is shown here.
    loop.exec();
    worker->wait();
    delete worker;
    EXPECT_TRUE(connected);
    EXPECT_EQ(shownOn, qApp->thread());
    EXPECT_TRUE(connection->isOpen());
}

TEST_F(LoginTest, CommandLineConnectsTheFirstLoginOnly) {
    // The switches override the filled fields, trust included, so the definition holds S, D, U and
    // P.
    setLoginArguments({"vornalex", "-s", "S", "-d", "D", "-u", "U", "-p", "P"});
    fill("srv", "db", "sa", "pw", true);
    EXPECT_TRUE(login.Login());
    EXPECT_EQ(login.definition(), (ConnectionDefinition{"S", "D", "U", "P"}));
    // The one opened string equals the form's current string, so the form's fields now hold the
    // command-line values.
    EXPECT_EQ(server.openedConnectionStrings(), QStringList{login.GetConnectionString()});

    // A second form ignores the switches: it shows its dialog and keeps its own server.
    TfCrfLogin later;
    later.Connection = connection.get();
    later.SetServer("other");
    vx::test::onNextModalOf<TfCrfLogin>([](TfCrfLogin* dialog) { dialog->bCancel->click(); });
    EXPECT_FALSE(later.Login());
    EXPECT_EQ(later.GetServer(), "other");
}

TEST_F(LoginTest, CommandLineFailureIsShownAndTheDialogFollows) {
    vx::setApplicationTitle("Vornalex");
    // "-t" asks for Windows authentication; after the failure the dialog opens with the switches'
    // values and trust set.
    setLoginArguments({"vornalex", "-s", "S", "-d", "D", "-t"});
    server.failOpen("Unable to connect: Adaptive Server is unavailable or does not exist");
    vx::test::onNextModalOf<TfCrfLogin>([](TfCrfLogin* dialog) { dialog->bCancel->click(); });
    EXPECT_FALSE(login.Login());
    ASSERT_EQ(prompter.prompts().size(), 1);
    // The error prompt is captioned with the application title set above.
    EXPECT_EQ(prompter.prompts()[0].caption, "Vornalex");
    EXPECT_EQ(prompter.prompts()[0].text,
              "Unable to connect: Adaptive Server is unavailable or does not exist");
    EXPECT_TRUE(login.GetTrusted());
    EXPECT_EQ(login.GetServer(), "S");
}

TEST_F(LoginTest, ConnectNeedsAConnection) {
    login.Connection = nullptr;
    try {
        login.Connect();
        FAIL() << "connected without a connection";
    } catch (const vx::Error& e) {
        // The message is checked in full.
        EXPECT_EQ(e.message(), "Подключение не найдено.");
    }
    // The database list and Login refuse in the same way without a connection.
    EXPECT_THROW(login.eDBDropDown(), vx::Error);
    EXPECT_THROW(login.Login(), vx::Error);
}

TEST_F(LoginTest, DatabaseListComesFromTheServerWithoutCatalog) {
    server.setDatabases({"master", "sales", "tempdb"});
    fill("srv", "sal", "sa", "pw");
    // The list is fetched with the string built without a catalog; the connection is left closed.
    login.eDBDropDown();
    EXPECT_EQ(login.eDB->count(), 3);
    EXPECT_EQ(login.eDB->itemText(1), "sales");
    // The number of visible items follows the list: 3 databases, 3 visible.
    EXPECT_EQ(login.eDB->maxVisibleItems(), 3);
    // Filling the list keeps the typed "sal" rather than picking an item.
    EXPECT_EQ(login.GetDatabase(), "sal");
    EXPECT_EQ(server.openedConnectionStrings(), QStringList{login.BuildConnectionString(false)});
    EXPECT_FALSE(connection->isOpen());

    login.eDB->setCurrentIndex(1);
    EXPECT_EQ(login.GetDatabase(), "sales");
    login.SetDatabase("x");
    // Setting a text drops the selection to -1 while the text is kept.
    EXPECT_EQ(login.eDB->currentIndex(), -1);
    EXPECT_EQ(login.GetDatabase(), "x");
}

TEST_F(LoginTest, RefusedDatabaseListLeavesOneEmptyItemAndShowsTheError) {
    vx::setApplicationTitle("Vornalex");
    server.setDatabases({"master"});
    login.eDBDropDown();
    server.failOpen("Login failed for user 'sa'.");
    // Opening the popup asks the server again; the refusal leaves one empty item and one error
    // prompt.
    login.eDB->showPopup();
    login.eDB->hidePopup();
    EXPECT_EQ(login.eDB->count(), 1);
    EXPECT_EQ(login.eDB->itemText(0), QString());
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts()[0].caption, "Vornalex");
    EXPECT_EQ(prompter.prompts()[0].text, "Login failed for user 'sa'.");
}

TEST_F(LoginTest, ADatabaseListFailingOnTheServerLeavesTheConnectionClosed) {
    // The open succeeds but the list query fails, so the DbError must come with the connection
    // closed and no connection left open.
    server.respond(vx::databaseListQuery,
                   vx::test::FakeBatch().error("The user does not have permission."));
    EXPECT_THROW(login.eDBDropDown(), vx::DbError);
    EXPECT_FALSE(connection->isOpen());
    EXPECT_EQ(server.openConnections(), 0);
}

} // namespace
