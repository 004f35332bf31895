// The console's small images, drawn once each.
#include "console/framework/qt/console_images.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <array>
#include <map>

#include "console/framework/qt/row_tree_model.h"

namespace qv {

namespace {

enum class Shape { kScreen, kCircle, kPage, kFolder, kSquare, kDiamond };

struct Image {
  int index;
  Shape shape;
  QRgb colour;
  char letter;  // drawn on the shape; 0 none
};

// The images the console's windows name, by index.
constexpr std::array<Image, 22> kImages = {{
    {4, Shape::kScreen, 0xFF3A6EA5, 0},     // device
    {5, Shape::kCircle, 0xFFC62828, 'x'},   // failure
    {6, Shape::kCircle, 0xFF1E88E5, 'i'},   // information
    {7, Shape::kSquare, 0xFF6A1B9A, 'M'},   // monitor
    {8, Shape::kCircle, 0xFF2E7D32, 0},     // success
    {10, Shape::kPage, 0xFFF5F5F5, 0},      // file
    {11, Shape::kFolder, 0xFFF2C94C, 0},    // folder
    {12, Shape::kPage, 0xFFD7CCC8, 'd'},    // library
    {13, Shape::kPage, 0xFFBBDEFB, 'e'},    // program
    {14, Shape::kFolder, 0xFF90A4AE, 0},    // disk share
    {15, Shape::kCircle, 0xFF43A047, '>'},  // service running
    {16, Shape::kCircle, 0xFFFFB300, '|'},  // service paused or pending
    {17, Shape::kCircle, 0xFF9E9E9E, 's'},  // service stopped
    {19, Shape::kDiamond, 0xFF90CAF9, 'L'},  // low priority
    {20, Shape::kDiamond, 0xFFEF6C00, 'H'},  // high priority
    {21, Shape::kDiamond, 0xFF66BB6A, 'N'},  // normal priority
    {39, Shape::kSquare, 0xFF78909C, 'D'},  // device or IPC share
    {40, Shape::kSquare, 0xFFE53935, '!'},  // notification
    {43, Shape::kSquare, 0xFF2E7D32, 'D'},  // database mounted
    {57, Shape::kSquare, 0xFF8E24AA, 'A'},  // audio codec
    {58, Shape::kSquare, 0xFF3949AB, 'V'},  // video codec
    {71, Shape::kSquare, 0xFF546E7A, 'P'},  // printer share
}};

const Image* Find(int index) {
  for (const Image& image : kImages) {
    if (image.index == index) return &image;
  }
  return nullptr;
}

QPixmap Draw(const Image& image) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor fill = QColor::fromRgba(image.colour);
  painter.setPen(QPen(fill.darker(170), 1));
  painter.setBrush(fill);
  switch (image.shape) {
    case Shape::kScreen:
      painter.drawRect(QRectF(1.5, 2.5, 13, 9));
      painter.drawRect(QRectF(5.5, 12.5, 5, 2));
      break;
    case Shape::kCircle: painter.drawEllipse(QRectF(1.5, 1.5, 13, 13)); break;
    case Shape::kPage: {
      const QPointF page[] = {{3.5, 1.5}, {10.5, 1.5}, {13.5, 4.5}, {13.5, 14.5}, {3.5, 14.5}};
      painter.drawPolygon(page, 5);
      break;
    }
    case Shape::kFolder: {
      const QPointF folder[] = {{1.5, 3.5}, {6.5, 3.5}, {8.5, 5.5}, {14.5, 5.5}, {14.5, 13.5}, {1.5, 13.5}};
      painter.drawPolygon(folder, 6);
      break;
    }
    case Shape::kSquare: painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3); break;
    case Shape::kDiamond: {
      const QPointF diamond[] = {{8, 1}, {15, 8}, {8, 15}, {1, 8}};
      painter.drawPolygon(diamond, 4);
      break;
    }
  }
  if (image.letter != 0) {
    QFont font = painter.font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(fill.lightness() > 160 ? QColor(40, 40, 40) : QColor(Qt::white));
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar::fromLatin1(image.letter)));
  }
  return pixmap;
}

}  // namespace

bool HasConsoleImage(int index) { return Find(index) != nullptr; }

QIcon ConsoleImage(int index) {
  static std::map<int, QIcon> drawn;
  if (const auto it = drawn.find(index); it != drawn.end()) return it->second;
  const Image* image = Find(index);
  if (image == nullptr) return {};
  return drawn.emplace(index, QIcon(Draw(*image))).first->second;
}

void ShowConsoleImages(RowTreeModel& model) {
  model.SetRoleFunction(Qt::DecorationRole, [&model](TreeRowTree::RowId row, int column) -> QVariant {
    if (column != 0) return {};
    const TreeRowRecord* record = model.Tree().Row(row);
    if (record == nullptr || !HasConsoleImage(record->imageIndex)) return {};
    return ConsoleImage(record->imageIndex);
  });
}

}  // namespace qv
