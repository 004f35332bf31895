// Widgets that show texts from outside (names and descriptions of records,
// what a machine or the directory answers, event texts) as the characters
// they hold. Qt reads the text of a label, of a message box and of a
// tooltip as rich text when it looks like markup (Qt::mightBeRichText): a
// device description "<b>x</b>" would lose its tags and turn bold, an
// "<img>" would load an image. So:
//  - PlainLabel makes a label that shows every text set on it as plain
//    text; ShowPlain does so for a label made elsewhere;
//  - PlainToolTip gives a text as a tooltip shows it unchanged;
//  - AppendPlainLine adds a line to a text box as QTextEdit::append does,
//    in the format in force, but never read as markup;
//  - RichTextOf puts a plain text into rich text that a widget draws on
//    purpose (a bold caption with a name): escaped, line feeds as breaks.
// User-interface thread only (the labels); the texts on any thread.
#pragma once

#include <QString>
#include <string_view>

class QLabel;
class QTextEdit;
class QWidget;

namespace qv {

// A new label of `parent` showing `text` and whatever is set later as
// plain text.
QLabel* PlainLabel(QWidget* parent, const QString& text = QString());

// `label`, from now on showing its texts as plain text.
QLabel* ShowPlain(QLabel* label);

// `text` as plain text inside rich text: markup characters escaped, line
// feeds as line breaks.
QString RichTextOf(std::string_view text);

// `text` as a tooltip that shows it as it is: unchanged where Qt reads it as
// plain text, else escaped inside a rich-text paragraph that keeps its
// blanks and line feeds.
QString PlainToolTip(const QString& text);
QString PlainToolTip(std::string_view text);

// Adds `line` to `edit` as a new paragraph in the edit's current character
// and block format (as QTextEdit::append), as plain text.
void AppendPlainLine(QTextEdit& edit, const QString& line);

}  // namespace qv
