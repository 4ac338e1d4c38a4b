/*
 * Keeps connection passwords in a 64-character stored form and implements the login window over a
 * set of named controls. EncodePassword turns a password's Windows-1251 bytes into pairs of
 * alphabet digits, padded and ended with a length mark, and DecodePassword runs the same
 * arithmetic backwards. The window's fields are read and written through the Get/Set pairs,
 * gathered by definition() and pushed back by setDefinition(). Connect and Login read the fields
 * on the GUI thread but open Connection on the caller's thread. The database box refills itself
 * from the server each time it drops down, using the same Connection, which must be set first, or
 * these calls throw the no-connection error.
 */
#include "crfLogin.h"

#include "Cp1251.h"
#include "DataAccess.h"
#include "Errors.h"
#include "Guard.h"
#include "GuiThread.h"
#include "Prompter.h"
#include "SingleLine.h"
#include "uTZybTranslator.h"
#include "uZybUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// The 19 digits of the stored form, indexed by their values 0 to 18; radix matches their count.
constexpr char alphabet[] = "W4KX9ZT2BQJ7MC1RV5P";
constexpr int radix = 19;
constexpr int initialState = 17;
constexpr int storedLength = 64;
// Each byte takes two digits, so 63 digit places carry at most 31 bytes; the 64th character is the
// length mark.
constexpr int digitsLength = storedLength - 1;
constexpr int maxCarriedLength = digitsLength / 2;
// The mark is the byte count plus 71, so marks 71 to 102 stand for 0 to 31 bytes, all plain ASCII
// characters.
constexpr int lengthMarkBase = 71;
constexpr unsigned char lowestByte = 19;

// Every byte must be at least lowestByte, so that each pair stays inside the alphabet.
QByteArray scramble(const QByteArray& bytes) {
    QByteArray out;
    int state = initialState;
    // Bytes are taken last to first, and each pair's low digit feeds the next pair as state, so
    // every pair depends on the bytes after it; DecodePassword prepends to restore the order.
    for (auto it = bytes.crbegin(); it != bytes.crend(); ++it) {
        // A byte below 19 would make b negative. With state at most 18 and a byte at most 255, b
        // is at most 326, so the high digit is at most 17. Example: byte 65 with the initial state
        // 17 gives b = 65 + 85 - 19 = 131, digits 6 and 17, and state 17 for the next byte.
        const int b = static_cast<unsigned char>(*it) + 5 * state - radix;
        out += alphabet[b / radix];
        out += alphabet[b % radix];
        state = b % radix;
    }
    // Short passwords are padded with the scrambled form of their own pairs.
    if (out.size() < digitsLength)
        out += scramble(out + 'G');
    // The padding input is alphabet characters plus 'G', all at least 19, so it meets the same
    // rule. Each padding call returns 64 characters, which ends the recursion. An empty password
    // pads through inputs of 1, 3, 7, 15, 31 and 63 bytes.
    out.truncate(digitsLength);
    // Each padding call marks its own input length, but that mark falls past the 63rd place of its
    // caller and is cut, so only the outermost mark survives.
    out += static_cast<char>((bytes.size() + lengthMarkBase) & 0xFF);
    return out;
}

int digitValue(QChar ch) {
    const char* found =
        ch.unicode() < 0x80 ? std::strchr(alphabet, static_cast<char>(ch.unicode())) : nullptr;
    // Characters outside the alphabet, non-ASCII ones included, read as digit 0. The *found test
    // also turns strchr's match of the terminating NUL into 0, so damaged text still decodes
    // without failing.
    return found && *found ? static_cast<int>(found - alphabet) : 0;
}

// A combo box that lets its owner fill the list when the user opens it. A failure to fill is shown
// and the list opens with what it holds.
class DropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;

    // The list is refilled before the base class opens it, so the popup shows the items just
    // loaded.
    void showPopup() override {
        vx::guarded(onDropDown);
        QComboBox::showPopup();
    }
};

const QString noConnection = QStringLiteral("Подключение не найдено.");
// Key of a translation row below; CheckPasswordStorable looks its text up through the Translator
// by this name.
const char* const passwordNotStorable = "PasswordNotStorable";

// Rows of key, English text and Russian text. The caption keys pair a component name, or the
// window's class name for the title, with .Caption.
const QList<TZybTranslation> translations = {
    {"Label4.Caption", "Password", "Пароль"},
    {"Label3.Caption", "User", "Пользователь"},
    {"Label2.Caption", "Database", "База"},
    {"Label1.Caption", "Server", "Сервер"},
    {"cbTrustConnection.Caption", "Trust Connection", "Использовать логин Windows"},
    {"bOk.Caption", "Ok", "Ok"},
    {"bCancel.Caption", "Cancel", "Отмена"},
    {"TfCrfLogin.Caption", "Login", "Подсоединение к серверу"},
    {passwordNotStorable,
     "A password of exactly 64 characters cannot be saved. Please make it shorter or longer.",
     "Пароль длиной ровно 64 символа не может быть сохранён. Сделайте его короче или длиннее."},
};
constexpr int storedActiveLanguage = 1;

// Stored layout: edits at left 88, 200 wide, 21 high, one every 24 pixels; buttons 75 x 25.
constexpr int editLeft = 88;
constexpr int editWidth = 200;
constexpr int editHeight = 21;
// A 21-pixel edit plus 3 pixels of spacing gives the stored 24-pixel step between rows.
constexpr int editSpacing = 3;
constexpr int labelGap = 6;
constexpr int buttonWidth = 75;
constexpr int buttonHeight = 25;
// Heights that SetDialogMode asks for in each mode, raised to the layout's minimum when that is
// larger.
constexpr int dialogClientHeight = 160;
constexpr int embeddedClientHeight = 125;

} // namespace

QString EncodePassword(const QString& password) {
    if (password.size() == storedLength || password.size() > maxCarriedLength)
        return password;
    const auto bytes = vx::toCp1251(password);
    if (!bytes || std::any_of(bytes->cbegin(), bytes->cend(),
                              [](char c) { return static_cast<unsigned char>(c) < lowestByte; }))
        return password;
    return QString::fromLatin1(scramble(*bytes));
}

QString DecodePassword(const QString& stored) {
    if (stored.size() != storedLength)
        return stored;
    const int mark = vx::cp1251Byte(stored.back()).value_or(0);
    // A damaged mark must not lead past the pairs.
    const int length = std::min(mark - lengthMarkBase, maxCarriedLength);
    QByteArray bytes;
    int state = initialState;
    for (int i = 0; i < length; ++i) {
        const int high = digitValue(stored[2 * i]);
        const int low = digitValue(stored[2 * i + 1]);
        bytes.prepend(static_cast<char>((radix * high + low + radix - 5 * state) & 0xFF));
        state = low;
    }
    return vx::fromCp1251(bytes);
}

TfCrfLogin::TfCrfLogin(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("fCrfLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // A start size only; the width is set again from the layout once all controls are in.
    resize(388, 169);

    // The stored places are the least: a caption longer than its place in a language widens its
    // column, and the window with it.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 10, 7);
    grid->setHorizontalSpacing(labelGap);
    grid->setVerticalSpacing(editSpacing);
    // 88 - 8 - 6 = 74: with the 8-pixel left margin and the 6-pixel gap, the edit column starts at
    // x = 88 unless a caption is wider.
    grid->setColumnMinimumWidth(0, editLeft - 8 - labelGap);
    grid->setColumnStretch(1, 1);
    // Both helpers register the control under its object name through addComponent and place it in
    // its row; label returns the control for the named member.
    const auto label = [this, grid](const QString& name, const QString& caption, int row) {
        auto* control = addComponent(new QLabel(caption, this), name);
        grid->addWidget(control, row, 0);
        return control;
    };
    const auto edit = [this, grid](QWidget* control, const QString& name, int row) {
        addComponent(control, name)->setMinimumSize(editWidth, editHeight);
        grid->addWidget(control, row, 1);
    };
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("Server"), 0);
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("Database"), 1);
    Label3 = label(QStringLiteral("Label3"), QStringLiteral("User"), 2);
    Label4 = label(QStringLiteral("Label4"), QStringLiteral("Password"), 3);

    eServer = new QLineEdit(this);
    edit(eServer, QStringLiteral("eServer"), 0);
    auto* databases = new DropDownComboBox(this);
    // Editable, so a name can be typed as well as picked. This must come before the loop below,
    // which reaches the box's line edit. NoInsert keeps typed names out of the list.
    databases->setEditable(true);
    databases->setInsertPolicy(QComboBox::NoInsert);
    databases->onDropDown = [this] { eDBDropDown(); };
    eDB = databases;
    edit(eDB, QStringLiteral("eDB"), 1);
    eUser = new QLineEdit(this);
    edit(eUser, QStringLiteral("eUser"), 2);
    ePassword = new QLineEdit(this);
    ePassword->setEchoMode(QLineEdit::Password);
    edit(ePassword, QStringLiteral("ePassword"), 3);
    // A typed or pasted line break would reach the connection string and the settings file,
    // which cannot keep it; what the setters put in comes back whole.
    for (QLineEdit* field : {eServer, eDB->lineEdit(), eUser, ePassword})
        vx::keepOnOneLine(field);

    cbTrustConnection = addComponent(new QCheckBox(QStringLiteral("Trust Connection"), this),
                                     QStringLiteral("cbTrustConnection"));
    grid->addWidget(cbTrustConnection, 4, 1);
    // The user and password fields follow every change of the box, whether it comes from the user
    // or from SetTrusted.
    connect(cbTrustConnection, &QCheckBox::toggled, this, [this] { UpdateAuthControls(); });

    bOk = addComponent(new QPushButton(QStringLiteral("Ok"), this), QStringLiteral("bOk"));
    bOk->setMinimumSize(buttonWidth, buttonHeight);
    // Return in dialog mode accepts, which ends exec() in askForLogin with Accepted.
    bOk->setDefault(true);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    bCancel =
        addComponent(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("bCancel"));
    bCancel->setMinimumSize(buttonWidth, buttonHeight);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The buttons sit in a row spanning both columns below the check box, pushed right by the
    // stretch.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 5, 0);
    buttons->setSpacing(13);
    buttons->addStretch();
    buttons->addWidget(bOk);
    buttons->addWidget(bCancel);
    grid->addLayout(buttons, 5, 0, 1, 2);

    Translator = addComponent(new TZybTranslator(this), QStringLiteral("Translator"));
    Translator->LoadTable(translations);
    Translator->SetActiveLanguage(storedActiveLanguage);

    setTabOrder(eServer, eDB);
    setTabOrder(eDB, eUser);
    setTabOrder(eUser, ePassword);
    setTabOrder(ePassword, cbTrustConnection);
    setTabOrder(cbTrustConnection, bOk);
    setTabOrder(bOk, bCancel);

    // The window is as wide as its fields.
    resize(minimumSizeHint().width(), height());
    // Gives user and password the unchecked look at once; toggled has not fired yet, since the box
    // starts unchecked.
    UpdateAuthControls();
}

QString TfCrfLogin::GetServer() const {
    return eServer->text();
}

void TfCrfLogin::SetServer(const QString& server) {
    vx::setFieldText(eServer, server);
}

QString TfCrfLogin::GetDatabase() const {
    // The box's edit text, whether typed or picked.
    return eDB->currentText();
}

void TfCrfLogin::SetDatabase(const QString& database) {
    // Clearing the current item first keeps an earlier picked entry from standing beside the new
    // text, so GetDatabase returns what was set.
    eDB->setCurrentIndex(-1);
    vx::setFieldText(eDB, database);
}

QString TfCrfLogin::GetUser() const {
    return eUser->text();
}

void TfCrfLogin::SetUser(const QString& user) {
    vx::setFieldText(eUser, user);
}

QString TfCrfLogin::GetPassword() const {
    return ePassword->text();
}

void TfCrfLogin::SetPassword(const QString& password) {
    vx::setFieldText(ePassword, password);
}

bool TfCrfLogin::GetTrusted() const {
    return cbTrustConnection->isChecked();
}

void TfCrfLogin::SetTrusted(bool trusted) {
    cbTrustConnection->setChecked(trusted);
    // toggled fires only on a change, so the fields are refreshed here for an unchanged value too.
    UpdateAuthControls();
}

ConnectionDefinition TfCrfLogin::definition() const {
    ConnectionDefinition definition{GetServer(), GetDatabase(), GetUser(), GetPassword(),
                                    GetTrusted()};
    // Without a connection, the definition keeps the timeouts ConnectionDefinition starts with.
    if (Connection) {
        definition.connectionTimeout = Connection->connectionTimeout();
        definition.commandTimeout = Connection->commandTimeout();
    }
    return definition;
}

void TfCrfLogin::setDefinition(const ConnectionDefinition& definition) {
    SetServer(definition.server);
    SetDatabase(definition.database);
    SetUser(definition.user);
    SetPassword(definition.password);
    SetTrusted(definition.trusted);
}

QString TfCrfLogin::BuildConnectionString(bool catalog) const {
    return definition().BuildConnectionString(catalog);
}

QString TfCrfLogin::GetConnectionString() const {
    // The catalog form; eDBDropDown builds with false to list the databases.
    return BuildConnectionString(true);
}

vx::Connection& TfCrfLogin::connection() const {
    // Every use of Connection in this file goes through here, except definition(), which checks
    // for null itself.
    if (!Connection)
        throw vx::Error(noConnection);
    return *Connection;
}

void TfCrfLogin::Connect() {
    ConnectionDefinition entered;
    // Only the read of the fields crosses to the GUI thread. The open below runs on the calling
    // thread, and a missing connection throws there.
    vx::runOnGuiThread([&] { entered = definition(); });
    entered.Connect(connection());
}

std::optional<ConnectionDefinition> TfCrfLogin::askForLogin() {
    // Dialog mode blocks in exec until OK or Cancel; embedded mode only shows the panel and
    // returns the fields as they stand.
    if (IsDialogMode()) {
        if (exec() != QDialog::Accepted)
            return std::nullopt;
    } else {
        show();
    }
    return definition();
}

bool TfCrfLogin::Login(const GuiStep& onGuiThread) {
    // Without a caller's runner, each step runs through runOnGuiThread and always counts as run.
    const GuiStep gui = onGuiThread ? onGuiThread : [](const std::function<void()>& step) {
        vx::runOnGuiThread(step);
        return true;
    };
    // The window is reached only inside the steps: the caller may end the login between two of
    // them, and the window with it.
    vx::Connection* target = nullptr;
    // Taken on the calling thread before any step; applyTo lays them over the fields inside the
    // first step.
    const LoginSwitches switches = takeLoginSwitches();
    ConnectionDefinition entered;
    // One step fixes the target, reads the fields, lays the switches over them and writes the
    // result back, so the window shows what the first attempt uses.
    if (!gui([&] {
            target = &connection();
            entered = definition();
            switches.applyTo(entered);
            setDefinition(entered);
        }))
        return false;
    // Tries one connection; false when it failed and its error was shown, or the login ended.
    const auto connects = [&](const ConnectionDefinition& definition,
                              const std::function<void(const QString&)>& showFailure) {
        // Runs on the calling thread; only the failure message crosses to the GUI thread.
        try {
            definition.Connect(*target);
            // An open that raises nothing but leaves the connection closed counts as a failure
            // with no message, and dialog mode asks again.
            return target->isOpen();
        } catch (const std::exception& e) {
            // Closed, so the next attempt starts from a closed connection.
            target->close();
            const QString message = vx::exceptionMessage(e);
            // The step's result is not checked: a failure returns false whether or not the message
            // was shown.
            gui([&] { showFailure(message); });
            return false;
        }
    };
    // When canConnect is false, or this attempt fails, the window is asked.
    if (switches.canConnect() && connects(entered, ShowError))
        return true;
    // Set inside each step from the window's mode, before the loop condition reads it.
    bool dialog = true;
    do {
        std::optional<ConnectionDefinition> asked;
        // A stopped step, or Cancel in dialog mode, ends the login with false.
        if (!gui([&] {
                dialog = IsDialogMode();
                asked = askForLogin();
            }) ||
            !asked)
            return false;
        // Failures after the window show a box captioned Error, where the switches' attempt used
        // ShowError with the application title.
        if (connects(*asked, [](const QString& message) {
                vx::prompter().show(vx::PromptIcon::Error, QStringLiteral("Error"), message);
            }))
            return true;
    } while (dialog);
    return false;
}

bool TfCrfLogin::IsDialogMode() const {
    // isVisibleTo asks about the button relative to this window, so the answer holds while the
    // window itself is hidden, as before exec or show.
    return bOk->isVisibleTo(this);
}

void TfCrfLogin::SetDialogMode(bool dialog) {
    bOk->setVisible(dialog);
    bCancel->setVisible(dialog);
    if (dialog) {
        // Changing window flags makes Qt reparent and hide the window, so a visible window must be
        // shown again after switching.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // expandedTo keeps the layout's minimum: a height of 160 is raised if the captions or
        // fonts need more.
        resize(QSize(width(), dialogClientHeight).expandedTo(minimumSizeHint()));
    } else {
        // Qt::Widget turns the window into a child widget drawn inside its owner.
        setWindowFlags(Qt::Widget);
        resize(QSize(width(), embeddedClientHeight).expandedTo(minimumSizeHint()));
    }
}

void TfCrfLogin::SetLanguage(const QString& name) {
    Translator->SetLanguageByName(name);
    Translator->ApplyLanguage();
}

void TfCrfLogin::CheckPasswordStorable() const {
    // Counts UTF-16 units, as EncodePassword and DecodePassword do, so it matches exactly the
    // length that DecodePassword takes as stored.
    if (GetPassword().size() == storedLength)
        throw vx::Error(Translator->GetText(QString::fromLatin1(passwordNotStorable)));
}

void TfCrfLogin::UpdateAuthControls() {
    const bool trusted = cbTrustConnection->isChecked();
    // Read-only fields take the button colour so they look disabled while their text stays
    // selectable; editable ones are white.
    const QColor background = trusted ? palette().color(QPalette::Button) : QColor(Qt::white);
    for (QLineEdit* edit : {eUser, ePassword}) {
        edit->setReadOnly(trusted);
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Base, background);
        edit->setPalette(colours);
    }
}

void TfCrfLogin::keyPressEvent(QKeyEvent* event) {
    // Embedded, the keys belong to the dialog around the fields: as a dialog of its own the window
    // would hide itself on Escape and swallow Return, its OK button being hidden.
    if (IsDialogMode())
        QDialog::keyPressEvent(event);
    else
        QWidget::keyPressEvent(event);
}

void TfCrfLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore from minimised; only shows
    // through show or exec move the focus.
    if (!event->spontaneous())
        FormShow();
}

void TfCrfLogin::FormShow() {
    // A filled server moves on to the database, and a filled database moves past it by the rules
    // below; otherwise Qt's own first focus stands.
    if (!eServer->text().isEmpty())
        eDB->setFocus();
    // Example: server and database filled, trust off, user empty: focus goes to the database, then
    // on to the user field, and the last call wins.
    if (!eDB->currentText().isEmpty()) {
        if (cbTrustConnection->isChecked())
            cbTrustConnection->setFocus();
        else if (eUser->text().isEmpty())
            eUser->setFocus();
        else
            ePassword->setFocus();
    }
}

void TfCrfLogin::eDBDropDown() {
    // Throws before the guard below, so without a connection the list and its text are left
    // untouched.
    vx::Connection& databases = connection();
    // Closed first, so the open below uses the current fields whatever session was open before.
    databases.close();
    // Refilling the list keeps the name typed so far; choosing an item replaces it.
    const auto keepTyped = qScopeGuard([this, typed = GetDatabase()] { SetDatabase(typed); });
    // The guard runs on both paths, after a failure's empty item is added, and SetDatabase clears
    // the current index, so the typed text shows rather than an item.
    eDB->clear();
    try {
        databases.open(BuildConnectionString(false));
        const QStringList names = vx::listDatabases(databases);
        eDB->addItems(names);
        // Tall enough for every name, so the list does not scroll.
        eDB->setMaxVisibleItems(names.size());
        databases.close();
    } catch (...) {
        // A failed list must not keep a session open on the server.
        databases.close();
        // One empty item, so the popup that still opens shows nothing stale.
        eDB->addItem(QString());
        // Rethrown; from the drop-down it reaches vx::guarded in showPopup.
        throw;
    }
}
