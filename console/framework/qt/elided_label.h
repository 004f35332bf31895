// ElidedLabel: a label for a text from outside that may be longer than its
// window has room for (a device's name or description, a user's full name,
// a list entry). It shows the text as plain text, each of its lines cut
// with an ellipsis where the label is narrower than the line, and while it
// cuts, its tooltip shows the whole text (above the hint set on it, if any).
// Its minimum width is a few characters, so a long text never widens the
// window; its size hint stays the width of the whole text, so a window
// with room shows all of it. text() is always the whole text: copies and
// clicks see what the record holds.
//
// Labels made elsewhere as plain QLabel keep their behaviour; a window
// makes an ElidedLabel where the text comes from a record or a peer.
//
// User-interface thread only.
#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

namespace qv {

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  // The least width, in average characters, below which the label does
  // not go however long its text is.
  static constexpr int kMinimumCharacters = 8;

  explicit ElidedLabel(QWidget* parent = nullptr, const QString& text = QString());

  QSize minimumSizeHint() const override;

  // True when the label cuts its text at its present width.
  bool Elided() const;
  // The lines as the label draws them at its present width.
  QStringList ShownLines() const;
  // The tooltip the label shows now: the whole text (and the hint below
  // it) while it cuts, else the hint alone.
  QString ShownToolTip() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList LinesAt(int width) const;
};

}  // namespace qv
