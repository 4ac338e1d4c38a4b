// The main window as a whole: its tool bar and pages, the settings page's run options, the
// translator's table, start-up and end, the language menu, help and the about box.

#include "ufVornalex.h"

#include "DataAccess.h"
#include "FramePacer.h"
#include "Guard.h"
#include "ProgramPath.h"
#include "Prompter.h"
#include "RadioGroup.h"
#include "ScriptExecutors.h"
#include "SettingsContents.h"
#include "SettingsPath.h"
#include "SteadyTabWidget.h"
#include "ThemeIcon.h"
#include "crfLogin.h"
#include "uTZybStorage.h"
#include "uTZybTranslator.h"
#include "uTZybVersionDialog.h"
#include "uZybUtils.h"
#include "ufEditNamedObject.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <limits>

namespace {

// Every key of the window's translator, in table order. Keys that name no component of the window
// (the label keys, lConnect.Caption, completed, interrupted, failed, ask_continue,
// EnterConnectionName) change nothing on the window.
const QList<TZybTranslation> translations = {
    {"tsSettings.Caption", "Settings", "Настройки"},
    {"tsScript.Caption", "Script", "Скрипт"},
    {"Label5.Caption", "Connections", "Подсоединения"},
    {"Label4.Caption", "Options", "Параметры"},
    {"Label3.Caption", "Timeouts", "Таймауты"},
    {"Label1.Caption", "Script", "Скрипт"},
    {"ZybVersionDialog.AboutDlgCaption", "About", "О программе"},
    {"ZybVersionDialog.CompanyNameCaption", "Company", "Компания"},
    {"ZybVersionDialog.DlgVersionPageCaption", "Version Info", "Информация о версии"},
    {"ZybVersionDialog.FileDescriptionCaption", "Description", "Описание"},
    {"ZybVersionDialog.FileVersionCaption", "File version", "Версия файла"},
    {"ZybVersionDialog.Link", "https://vornalex.example.org", "https://vornalex.example.org/ru"},
    {"ZybVersionDialog.LinkCaption", "Web site", "Веб-сайт"},
    {"ZybVersionDialog.ProductNameCaption", "Product name", "Название продукта"},
    {"ZybVersionDialog.ProductVersionCaption", "Product version", "Версия продукта"},
    {"gbOnError.Caption", "On error", "При ошибке"},
    {"gbOnError.Items", "Ask\nStop\nContinue", "Спрашивать\nПрерывать\nПродолжать"},
    {"cbPrintMessages.Caption", "Output results and messages", "Выводить сообщения и результаты"},
    {"cbCheckDBO.Caption", "Check db_owner or db_ddladmin + db_securityadmin rights",
     "Проверка на db_owner или db_ddladmin + db_securityadmin"},
    {"aScriptSave.Caption", "Save script as...", "Сохранить скрипт как..."},
    {"aScriptOpen.Caption", "Open script...", "Открыть скрипт..."},
    {"aHelp.Hint", "Help", "Справка"},
    {"aExecute.Hint", "Execute", "Выполнить"},
    {"aAbout.Hint", "About", "О программе"},
    {"WP_SCRIPT_IS_EMPTY", "No script.", "Не задан скрипт."},
    {"WP_FILE_SAVED", "File \"%s\" saved.", "Файл \"%s\" сохранен."},
    {"ZybVersionDialog.MailCaption", "E-Mail", "Эл. почта"},
    {"lConnect.Caption", "Connections", "Подсоединения"},
    {"tsResults.Caption", "Results", "Результаты"},
    {"cbAutoConnect.Caption", "Auto connect", "Автоматически подсоединяться"},
    {"completed", "Completed.", "Завершено."},
    {"interrupted", "Interrupted.", "Прервано."},
    {"lCommandTimeout.Caption", "Command timeout", "Таймаут команды"},
    {"lConnectionTimeout.Caption", "Connection timeout", "Таймаут подсоединения"},
    {"failed", "failed", "не пройдена"},
    {"ask_continue", "Continue?", "Продолжить?"},
    {"aStop.Caption", "Stop", "Остановить"},
    {"aStop.Hint", "Stop", "Остановить"},
    {"aExecute.Caption", "Execute", "Выполнить"},
    {"aConnectAdd.Hint", "Add connection", "Добавить подсоединение"},
    {"aConnectDelete.Hint", "Delete connection", "Удалить подсоединение"},
    {"aConnectDuplicate.Hint", "Copy connection", "Копировать подсоединение"},
    {"aConnectEdit.Hint", "Edit connection", "Редактировать подсоединение"},
    {"aConnectMoveBottom.Hint", "Down", "Вниз"},
    {"aConnectMoveTop.Hint", "Up", "Вверх"},
    {"allResults", "All results", "Все результаты"},
    {"cbParallel.Caption", "Execute parallel", "Выполнять параллельно"},
    {"lvConnections.Columns.Items[0].Caption", "Name", "Название"},
    {"lvConnections.Columns.Items[1].Caption", "Server", "Сервер"},
    {"lvConnections.Columns.Items[2].Caption", "DB", "БД"},
    {"lvConnections.Columns.Items[3].Caption", "User", "Пользователь"},
    {"lvConnections.Columns.Items[4].Caption", "Password", "Пароль"},
    {"lvConnections.Columns.Items[5].Caption", "Windows auth", "Авторизация Windows"},
    {"EnterConnectionName", "Enter connection name:", "Введите название подсоединения:"},
    {"aListLoad.Caption", "Load list", "Загрузить список"},
    {"aListSave.Caption", "Save list as..", "Сохранить список как.."},
    {"aListSave.Hint", "Save list as..", "Сохранить список как.."},
    {"aListLoad.Hint", "Load list", "Загрузить список"},
    {"aTools.Hint", "Tools", "Инструменты"},
    {"aToolsConfigure.Hint", "Configure Tools...", "Настроить инструменты..."},
    {"aToolsConfigure.Caption", "Configure Tools...", "Настроить инструменты..."},
    {"aToolsConfigure.DialogText",
     "Configure tools to work with servers:", "Настройте приложения для работы с серверами:"},
    {"aToolsConfigure.DialogCaption", "Configure Tools", "Настроить инструменты"},
    {"aToolsConfigure.NamedObjectTitle", "Tool", "Приложение"},
    {"ZYB_NEW", "new", "создать"},
    {"ZYB_EDIT", "edit", "редактировать"},
    {"ZYB_NAMEDOBJECT_EDIT_TEXT", "Enter %s properties:", "Введите свойства записи (%s):"},
    {"ZYB_NAMEDOBJECT_CAPTION", "Name", "Название"},
    {"ZYB_NAMEDOBJECT_ERROR_EMPTYNAME", "Name cannot be empty.", "Название должно быть задано."},
    {"vleTool.TitleCaptions", "Key\nValue", "Ключ\nЗначение"},
    {"vleTool.Strings", "Application=\nparams=\nparams (Trust Connection)=",
     "Приложение=\nПараметры=\nПараметры (логин Windows)="},
    {"VX_CHOOSE_SERVER", "Choose connection.", "Выберите подсоединение."},
    {"aEditConnection.DialogCaption", "Connection", "Подсоединение"},
    {"aEditConnection.DialogText",
     "Enter connection properties:", "Введите свойства подсоединения:"},
    {"VX_DELETE_CONNECTION", "Delete connecions (%d)?", "Удалить подсоединения (%d)?"},
    {"cbTabDelimiter.Caption", "Column delimiter Tab", "Разделитель результатов Tab"},
    {"WP_NO_CHECKED_CONNECTIONS", "No checked connections.", "Нет выбранных подсоединений."},
    {"aConnectFind.Hint", "Find connection..", "Найти подсоединение.."},
    {"aConnectCheck.Hint", "Set connnections checked/unchecked", "Поставить/убрать отметку"},
    {"cbNoRecords.Caption", "No records", "Выполнить без результатов"},
    {"cbNoRecords.Hint",
     "This flag sets no records are returned. In this case we can get print messages (first in "
     "every batch). It is ADO-feature",
     "Установливая этот признак, отменяется получение результатов запроса с сервера, но "
     "появляется возможность вывода сообщений от оператора print (первого в каждом блоке-batch). "
     "Особенность ADO."},
    {"lScriptExecutor.Caption", "Script executor", "Исполнитель скрипта"},
    {"Internal", "Internal", "Внутренний"},
    {"WP_SCRIPT_CHANGES_ON_SAVE",
     "The file \"%s\" will not be saved back exactly as it was read: %s.",
     "Файл \"%s\" не будет сохранен в точности таким, каким был прочитан: %s."},
    {"WP_MIXED_LINE_ENDS", "its line ends are mixed, and a save writes each as %s",
     "в нем смешаны разные концы строк, и при сохранении каждый будет записан как %s"},
    {"WP_PARAGRAPH_SEPARATORS",
     "it holds paragraph separators (U+2029, U+FDD0 or U+FDD1), which the editor shows and a save "
     "writes as line ends",
     "в нем есть разделители абзацев (U+2029, U+FDD0 или U+FDD1), которые редактор показывает, а "
     "при сохранении записывает как концы строк"},
    {"ZYB_NOTHING_OPENS", "no application could open it",
     "ни одно приложение не смогло его открыть"},
    {"ZYB_NO_OPENER", "no application could open it: xdg-open was not found; install xdg-utils",
     "ни одно приложение не смогло его открыть: не найден xdg-open; установите xdg-utils"},
    {"VX_SAVED_WITHOUT",
     "The connection \"%s\" was saved without its %s: the settings file cannot keep a line break.",
     "Подсоединение \"%s\" сохранено без %s: файл настроек не может хранить перевод строки."},
    {"VX_VALUE_NAME", "name", "названия"},
    {"VX_VALUE_SERVER", "server", "сервера"},
    {"VX_VALUE_DB", "db", "базы"},
    {"VX_VALUE_USER", "user", "пользователя"},
    {"VX_VALUE_PWD", "pwd", "пароля"},
    {"VX_VALUE_TRUSTCONNECT", "TrustConnect", "признака авторизации Windows"},
};

// The window's messages, registered under their names in this order.
const QList<std::pair<const TResStringRec*, const char*>> resourceStrings = {
    {&WP_SCRIPT_IS_EMPTY, "WP_SCRIPT_IS_EMPTY"},
    {&WP_NO_CHECKED_CONNECTIONS, "WP_NO_CHECKED_CONNECTIONS"},
    {&WP_FILE_SAVED, "WP_FILE_SAVED"},
    {&VX_DELETE_CONNECTION, "VX_DELETE_CONNECTION"},
    {&ZYB_NAMEDOBJECT_EDIT_CAPTION, "ZYB_NAMEDOBJECT_EDIT_CAPTION"},
    {&ZYB_NAMEDOBJECT_EDIT_TEXT, "ZYB_NAMEDOBJECT_EDIT_TEXT"},
    {&ZYB_EDIT, "ZYB_EDIT"},
    {&ZYB_NEW, "ZYB_NEW"},
    {&ZYB_NAMEDOBJECT_CAPTION, "ZYB_NAMEDOBJECT_CAPTION"},
    {&ZYB_NAMEDOBJECT_ERROR_EMPTYNAME, "ZYB_NAMEDOBJECT_ERROR_EMPTYNAME"},
    {&VX_CHOOSE_SERVER, "VX_CHOOSE_SERVER"},
    {&WP_SCRIPT_CHANGES_ON_SAVE, "WP_SCRIPT_CHANGES_ON_SAVE"},
    {&WP_MIXED_LINE_ENDS, "WP_MIXED_LINE_ENDS"},
    {&WP_PARAGRAPH_SEPARATORS, "WP_PARAGRAPH_SEPARATORS"},
    {&ZYB_NOTHING_OPENS, "ZYB_NOTHING_OPENS"},
    {&ZYB_NO_OPENER, "ZYB_NO_OPENER"},
    {&VX_SAVED_WITHOUT, "VX_SAVED_WITHOUT"},
    {&VX_VALUE_NAME, "VX_VALUE_NAME"},
    {&VX_VALUE_SERVER, "VX_VALUE_SERVER"},
    {&VX_VALUE_DB, "VX_VALUE_DB"},
    {&VX_VALUE_USER, "VX_VALUE_USER"},
    {&VX_VALUE_PWD, "VX_VALUE_PWD"},
    {&VX_VALUE_TRUSTCONNECT, "VX_VALUE_TRUSTCONNECT"},
};

const QString internalExecutor = QStringLiteral("Internal");

} // namespace

// Builds every page, tool bar and helper component, then hands over to FormCreate to read the
// settings; cLogin owns the connection created here, and buildMainWindow later hands its plain
// pointer to the hidden login form. The window is resized before it is centred because the
// centring uses its own rect: on an available area of 1920x1040 at the origin, the centre
// (960,520) less the rect's centre (217,312) puts the top-left corner at (743,208).
TfVornalex::TfVornalex(QWidget* owner) : QMainWindow(owner), cLogin(vx::createConnection()) {
    setObjectName(QStringLiteral("fVornalex"));
    resize(435, 626);
    move(screen()->availableGeometry().center() - rect().center());

    // Each concern's actions exist before the tool bars and pages that show them are laid out.
    buildMainWindow();
    // Each page after buildMainWindow places its widgets on the tsSettings, tsScript or tsResults
    // pages created there, so buildMainWindow must stay first.
    buildResultsPage();
    buildScriptPage();
    buildTools();
    buildSettingsFile();
    buildSettingsPage();
    // buildToolBar adds aExecute and aStop, which it does not create itself, so it has to follow
    // the builders that do.
    buildToolBar();
    // The table goes into the ZybTranslator made by buildMainWindow, and it is loaded before
    // FormCreate reads the settings, which may switch the language.
    buildTranslator();
    // Pages that stream lines and end by the hundred would otherwise repaint the window after
    // every turn of the event loop.
    new vx::FramePacer(this);
    // Runs last because it touches the tab widget, the executor combo, the translator and the
    // storage, all of which the builders above create.
    FormCreate();
}

// Destroying the window writes the settings back; FormDestroy wraps the write in vx::guarded, as
// every handler in this window does.
TfVornalex::~TfVornalex() {
    FormDestroy();
}

void TfVornalex::FormCreate() {
    // The window opens on the settings page, before anything has been read from the settings file.
    pc->setCurrentWidget(tsSettings);
    setWindowTitle(vx::applicationTitle());

    // The handler is held by the window, so the lambda that captures this lives no longer than the
    // window does. It routes the lookup of each registered message through TranslateResString.
    m_resStringHandler = std::make_unique<TZybLoadStringHandler>(
        [this](TZybResProc* sender, const QString& name, QString& text) {
            TranslateResString(sender, name, text);
        });
    // Registers this window's messages together with SystemReasonStrings, each under its Latin-1
    // name, so the translator can find them under the same keys that appear in its table.
    for (const auto& [record, name] : resourceStrings + SystemReasonStrings)
        ZybResProc().AddResString(record, QString::fromLatin1(name));

    // ScriptDir keeps a trailing slash so that a file name can be appended directly.
    ScriptDir = vx::programFolder() + QLatin1Char('/');
    // The settings file's path must be set before ReadIni runs below, since the storage reads from
    // IniFile.
    ZybStorage->IniFile = vx::settingsFilePath(vx::programFilePath());
    // The combo is filled with the internal entry and the found executors before the stored
    // settings are read.
    FillScriptExecutors();

    // The hook is attached before the settings are read, so a language applied while reading
    // already updates the captions and the executor combo.
    ZybTranslator->OnLanguageChange = [this](QObject* sender) {
        ZybTranslatorLanguageChange(sender);
    };
    // Called once the file is open: a file that cannot be read never gets here.
    ZybStorage->BeforeReadIni = [this](TZybStorage*, vx::IniFile&) { m_settingsRead = true; };
    // m_settingsRead changes only inside BeforeReadIni. If the file cannot be opened, or reading
    // fails before that hook runs, the flag keeps its previous value and the branch below applies
    // the language instead.
    vx::guarded([this] { ZybStorage->ReadIni(); });
    if (!m_settingsRead) {
        // The language still applies, as reading it would have applied it.
        ZybTranslator->SetActiveLanguage(ZybTranslator->GetActiveLanguage());
    }

    // Queued, so WMUser runs only after the constructor has returned and the event loop picks up
    // the call, not during construction.
    QMetaObject::invokeMethod(this, &TfVornalex::WMUser, Qt::QueuedConnection);
    ToolsIniPath = vx::programFolder() + QStringLiteral("vxTools.ini");
}

// Runs from the destructor; vx::guarded wraps the write of the window's settings.
void TfVornalex::FormDestroy() {
    vx::guarded([this] { WriteSettingsFile(); });
}

// On entry, Text holds the message's default wording. Translate receives it as the fallback and
// its result replaces it, so a name missing from the table keeps its default text.
void TfVornalex::TranslateResString(TZybResProc*, const QString& Name, QString& Text) {
    Text = ZybTranslator->Translate(Name, Text);
}

// Item 0 is always the internal executor and carries no item data; each item found after it stores
// its program as data next to its caption. Clearing first lets the list be rebuilt without
// duplicates.
void TfVornalex::FillScriptExecutors() {
    cbScriptExecutor->clear();
    // The translator key and the fallback text are the same string, so an untranslated language
    // still shows "Internal".
    cbScriptExecutor->addItem(ZybTranslator->Translate(internalExecutor, internalExecutor));
    for (const vx::ScriptExecutor& executor : vx::findScriptExecutors())
        cbScriptExecutor->addItem(executor.caption, executor.program);
}

// Runs on every language switch, including the forced one in FormCreate.
void TfVornalex::ZybTranslatorLanguageChange(QObject*) {
    ZybTranslator->ApplyLanguage();
    // The language's plain "Script" would hide the file's name and the mark.
    UpdateScriptCaption(ScriptModified);
    // The index is read before item 0 is retitled and restored afterwards. An index of -1, meaning
    // nothing is selected, becomes 0, the internal executor; an index of 2 stays 2.
    const int index = cbScriptExecutor->currentIndex();
    cbScriptExecutor->setItemText(0, ZybTranslator->Translate(internalExecutor, internalExecutor));
    cbScriptExecutor->setCurrentIndex(index < 0 ? 0 : index);
}

// The menu is rebuilt on every call, so languages added or removed since the last call show up.
// Clearing it also drops the earlier items together with their connections.
void TfVornalex::aLanguageExecute() {
    ppmLanguage->clear();
    QStringList names;
    ZybTranslator->Languages.GetLanguageNames(names);
    const QString active = ZybTranslator->GetActiveLanguageName();
    for (const QString& name : names) {
        QAction* item = ppmLanguage->addAction(name);
        // The name travels as data: a style may add accelerators to the caption.
        item->setData(name);
        // There is no action group, so only the active language's item is checked, and only
        // because each rebuild sets the checks afresh from the active name.
        item->setCheckable(true);
        item->setChecked(name == active);
        // The lambda holds item as a raw pointer; this is sound only while the menu keeps its
        // items, which lasts until the next clear.
        connect(item, &QAction::triggered, this,
                [this, item] { vx::guarded([this, item] { LanguageMenuClick(item); }); });
    }
    ppmLanguage->popup(QCursor::pos());
}

// Reads the data set in aLanguageExecute rather than the visible text, so an accelerator added to
// the caption cannot break the lookup by name.
void TfVornalex::LanguageMenuClick(QAction* item) {
    ZybTranslator->SetLanguageByName(item->data().toString());
}

// Opens the help file next to the program, named after it with ".help" appended. The page inside
// is the active language's name plus ".htm", so a language named Foo opens Foo.htm; with no active
// name, an empty page string is passed.
void TfVornalex::aHelpExecute() {
    const QString language = ZybTranslator->GetActiveLanguageName();
    ShowHtmlHelp(vx::programFilePath() + QStringLiteral(".help"),
                 language.isEmpty() ? QString() : language + QStringLiteral(".htm"));
}

void TfVornalex::aAboutExecute() {
    ZybVersionDialog->Execute();
}

// The object names given to addComponent match the key prefixes in the translator table, such as
// tsSettings.Caption. That is how the Russian captions set here are replaced when a language is
// applied.
void TfVornalex::buildMainWindow() {
    pc = addComponent(new vx::SteadyTabWidget(this), QStringLiteral("pc"));
    tsSettings = addComponent(new QWidget(pc), QStringLiteral("tsSettings"));
    tsScript = addComponent(new QWidget(pc), QStringLiteral("tsScript"));
    tsResults = addComponent(new QWidget(pc), QStringLiteral("tsResults"));
    // The tabs' order here sets which index each page gets in pc.
    pc->addTab(tsSettings, QStringLiteral("Настройки"));
    pc->addTab(tsScript, QStringLiteral("Скрипт"));
    pc->addTab(tsResults, QStringLiteral("Результаты"));
    setCentralWidget(pc);

    ZybTranslator = addComponent(new TZybTranslator(this), QStringLiteral("ZybTranslator"));
    ZybTranslator->SwitchesQtLanguage = true;
    // The storage keeps its values under the "main" section of the file that FormCreate names.
    ZybStorage = addComponent(new TZybStorage(this), QStringLiteral("ZybStorage"));
    ZybStorage->IniSection = QStringLiteral("main");
    ZybVersionDialog =
        addComponent(new TZybVersionDialog(this), QStringLiteral("ZybVersionDialog"));
    // Picks which version fields the about box shows; its captions come from the ZybVersionDialog
    // keys in the table.
    ZybVersionDialog->SetVersionInfo({viCompanyName, viFileVersion, viComments});
    ZybVersionDialog->SetDialogHeight(250);
    ZybVersionDialog->SetLinkVisible(true);
    ZybVersionDialog->SetMail(QStringLiteral("vornalex@example.org"));
    ZybVersionDialog->SetPicture(QPixmap(QStringLiteral(":/pictures/about.gif")));
    ppmLanguage = addComponent(new QMenu(this), QStringLiteral("ppmLanguage"));

    // The login form is created hidden and given cLogin's connection without taking ownership of
    // it.
    Login = new TfCrfLogin(this);
    Login->Connection = cLogin.get();
    Login->hide();
}

// Each icon comes from the desktop theme by name, with a standard style pixmap as a fallback when
// the theme has none.
void TfVornalex::buildToolBar() {
    const QStyle* s = style();
    aLanguage = addComponent(
        new QAction(vx::themeIcon("preferences-desktop-locale", QStyle::SP_DesktopIcon, s),
                    QString(), this),
        QStringLiteral("aLanguage"));
    // The table has no aLanguage key, so this English tooltip stays the same in every language,
    // while aHelp and aAbout get their hints from the table.
    aLanguage->setToolTip(QStringLiteral("Language"));
    aHelp = addComponent(new QAction(vx::themeIcon("help-contents", QStyle::SP_DialogHelpButton, s),
                                     QString(), this),
                         QStringLiteral("aHelp"));
    aHelp->setToolTip(QStringLiteral("Справка"));
    aAbout =
        addComponent(new QAction(vx::themeIcon("help-about", QStyle::SP_MessageBoxInformation, s),
                                 QString(), this),
                     QStringLiteral("aAbout"));
    aAbout->setToolTip(QStringLiteral("О программе"));
    // Connects an action to a member handler through a member-function pointer, running it inside
    // vx::guarded, so each of the three actions below is wired the same way.
    const auto handle = [this](QAction* action, void (TfVornalex::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { vx::guarded([this, handler] { (this->*handler)(); }); });
    };
    handle(aLanguage, &TfVornalex::aLanguageExecute);
    handle(aHelp, &TfVornalex::aHelpExecute);
    handle(aAbout, &TfVornalex::aAboutExecute);

    ActionToolBar2 = addComponent(new QToolBar(this), QStringLiteral("ActionToolBar2"));
    ActionToolBar2->setMovable(false);
    // At least the stored height; more where the style's buttons need it for icon and caption.
    ActionToolBar2->setMinimumHeight(34);
    ActionToolBar2->setIconSize(QSize(24, 24));
    ActionToolBar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The leading separator sets the run actions apart from the tool bar's edge; the second one
    // splits them from language, help and about.
    ActionToolBar2->addSeparator();
    ActionToolBar2->addAction(aExecute);
    ActionToolBar2->addAction(aStop);
    ActionToolBar2->addSeparator();
    ActionToolBar2->addAction(aLanguage);
    ActionToolBar2->addAction(aHelp);
    ActionToolBar2->addAction(aAbout);
    addToolBar(Qt::TopToolBarArea, ActionToolBar2);
}

// The connection list gets a stretch of 1, so it takes all spare height and the options below keep
// their natural size.
void TfVornalex::buildSettingsPage() {
    auto* page = new QVBoxLayout(tsSettings);
    page->setContentsMargins(8, 0, 8, 8);
    page->addWidget(buildConnectionList(), 1);

    gbOnError = addComponent(new vx::RadioGroup(tsSettings), QStringLiteral("gbOnError"));
    gbOnError->setTitle(QStringLiteral("При ошибке"));
    // Three columns put the three choices on one row. Index 0 is "ask", matching the first of the
    // three newline-separated gbOnError.Items in the table, so the default is to ask.
    gbOnError->setColumns(3);
    gbOnError->setItems(
        {QStringLiteral("Спрашивать"), QStringLiteral("Прерывать"), QStringLiteral("Продолжать")});
    gbOnError->setItemIndex(0);
    page->addWidget(gbOnError);

    const auto label = [this](const char* name, const char* text) {
        return addComponent(new QLabel(QString::fromUtf8(text), tsSettings),
                            QString::fromLatin1(name));
    };
    const auto spin = [this](const char* name, int value) {
        auto* edit = addComponent(new QSpinBox(tsSettings), QString::fromLatin1(name));
        // QSpinBox's default upper limit is 99, which would clamp a stored timeout such as 120.
        // The range is opened up to the largest int, and 0 stays allowed.
        edit->setRange(0, std::numeric_limits<int>::max());
        edit->setValue(value);
        return edit;
    };
    const auto check = [this](const char* name, const char* text, bool checked) {
        auto* box = addComponent(new QCheckBox(QString::fromUtf8(text), tsSettings),
                                 QString::fromLatin1(name));
        box->setChecked(checked);
        return box;
    };

    lScriptExecutor = label("lScriptExecutor", "Script Executor");
    cbScriptExecutor = addComponent(new QComboBox(tsSettings), QStringLiteral("cbScriptExecutor"));
    lConnectionTimeout = label("lConnectionTimeout", "Connection timeout");
    seConnectionTimeout = spin("seConnectionTimeout", 15);
    lCommandTimeout = label("lCommandTimeout", "Command timeout");
    seCommandTimeout = spin("seCommandTimeout", 30);
    // The thread-count label has no key in the table, and it is hidden together with its spin box.
    // A hidden widget takes up no space in the grid, so row 3 stays empty.
    lParallel = label("lParallel", "Кол-во потоков");
    seParallelCount = spin("seParallelCount", 5);
    lParallel->hide();
    seParallelCount->hide();

    auto* values = new QGridLayout;
    values->addWidget(lScriptExecutor, 0, 0);
    values->addWidget(cbScriptExecutor, 0, 1);
    values->addWidget(lConnectionTimeout, 1, 0);
    values->addWidget(seConnectionTimeout, 1, 1);
    values->addWidget(lCommandTimeout, 2, 0);
    values->addWidget(seCommandTimeout, 2, 1);
    values->addWidget(lParallel, 3, 0);
    values->addWidget(seParallelCount, 3, 1);
    // Only the value column stretches, so the labels keep their width and the combo and spin boxes
    // widen with the window.
    values->setColumnStretch(1, 1);
    page->addLayout(values);

    cbParallel = check("cbParallel", "Выполнять параллельно", false);
    cbNoRecords = check("cbNoRecords", "No records", false);
    cbNoRecords->setToolTip(QStringLiteral("This flag sets no records are returned. In this case "
                                           "we can get print messages."));
    cbPrintMessages = check("cbPrintMessages", "Выводить сообщения и результаты", true);
    cbAutoConnect = check("cbAutoConnect", "Автоматически подсоединяться", true);
    // Hidden but still created and laid out, so code that reads or stores its state keeps working.
    cbAutoConnect->hide();
    cbCheckDBO =
        check("cbCheckDBO", "Проверка на db_owner или db_ddladmin + db_securityadmin", false);
    cbTabDelimiter = check("cbTabDelimiter", "Разделитель результатов Tab", false);
    // The boxes are stacked top to bottom in this order, under the grid of values.
    for (QCheckBox* box :
         {cbParallel, cbNoRecords, cbPrintMessages, cbAutoConnect, cbCheckDBO, cbTabDelimiter})
        page->addWidget(box);
}

// Appends SystemReasonTranslations to the window's own table, so system reason messages are
// translated through the same translator.
void TfVornalex::buildTranslator() {
    ZybTranslator->LoadTable(translations + SystemReasonTranslations);
}
