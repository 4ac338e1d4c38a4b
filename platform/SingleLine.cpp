#include "SingleLine.h"

#include <QComboBox>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace vx {

namespace {

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A validator sees only the text after an edit: the edit's span is where that text differs from
// the one the field held, up to the cursor, which an insertion leaves after what it inserted. Only
// that span is filtered, so that a line break the field held stays.
class LineBreakFilter : public QValidator {
public:
    explicit LineBreakFilter(QLineEdit* field) : QValidator(field), m_held(field->text()) {
        connect(field, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_held = text; });
    }

    State validate(QString& input, int& pos) const override {
        const qsizetype common = std::min(input.size(), m_held.size());
        const qsizetype tailLimit = std::clamp<qsizetype>(input.size() - pos, 0, common);
        qsizetype tail = 0;
        while (tail < tailLimit &&
               input[input.size() - 1 - tail] == m_held[m_held.size() - 1 - tail])
            ++tail;
        qsizetype head = 0;
        while (head < common - tail && input[head] == m_held[head])
            ++head;
        const qsizetype end = input.size() - tail;
        QString edited = input.mid(head, end - head);
        const qsizetype cursorInEdit = std::clamp<qsizetype>(pos - head, 0, edited.size());
        pos -= int(std::count_if(edited.cbegin(), edited.cbegin() + cursorInEdit, isLineBreak));
        edited.removeIf(isLineBreak);
        input.replace(head, end - head, edited);
        return Acceptable;
    }

private:
    QString m_held; // the field's text before the edit
};

// QLineEdit::setText passes the text through the field's validator: the step runs without it.
template <class Field, class Set> void pastFilter(Field* field, Set set) {
    const QValidator* filter = field->validator();
    field->setValidator(nullptr);
    set();
    field->setValidator(filter);
}

} // namespace

void keepOnOneLine(QLineEdit* field) {
    field->setValidator(new LineBreakFilter(field));
}

void setFieldText(QLineEdit* field, const QString& text) {
    pastFilter(field, [&] { field->setText(text); });
}

void setFieldText(QComboBox* field, const QString& text) {
    pastFilter(field, [&] { field->setEditText(text); });
}

} // namespace vx
