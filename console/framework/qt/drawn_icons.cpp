// Glyphs on a 16 by 16 grid, scaled to the rectangle asked for; badges in
// the lower right corner of their base.
#include "console/framework/qt/drawn_icons.h"

#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cstring>

namespace qv {

namespace {

constexpr double kGrid = 16.0;

QColor Outline(const QColor& fill) { return fill.darker(170); }

void Polygon(QPainter& painter, std::initializer_list<QPointF> points) {
  painter.drawPolygon(points.begin(), static_cast<int>(points.size()));
}

void Arrow(QPainter& painter, double angle) {
  painter.save();
  painter.translate(8, 8);
  painter.rotate(angle);
  // Pointing up: a head and a shaft.
  Polygon(painter, {{0, -7}, {6, -1}, {2.5, -1}, {2.5, 6.5}, {-2.5, 6.5}, {-2.5, -1}, {-6, -1}});
  painter.restore();
}

void Letters(QPainter& painter, const char* letters, const QColor& fill, const QRectF& box) {
  const auto count = static_cast<int>(std::strlen(letters));
  if (count == 0) return;
  QFont font = painter.font();
  font.setFamily(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  // Grid units: the painter is scaled, so a pixel size would scale too;
  // point sizes would not follow the scale on every paint device.
  font.setPixelSize(count == 1 ? 9 : count == 2 ? 7 : 5);
  painter.setFont(font);
  painter.setPen(fill.lightness() > 160 ? QColor(40, 40, 40) : QColor(Qt::white));
  painter.drawText(box, Qt::AlignCenter, QString::fromLatin1(letters));
}

// The console's own picture: a monitor with a pulse line on a blue tile,
// as console/images/quorvantis.svg draws it (on its 64 grid, here 16).
void PaintApplication(QPainter& painter) {
  QLinearGradient back(0, 0, 0, 16);
  back.setColorAt(0, QColor(0x2b, 0x7b, 0xb9));
  back.setColorAt(1, QColor(0x17, 0x4a, 0x73));
  painter.setPen(Qt::NoPen);
  painter.setBrush(back);
  painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  painter.setBrush(QColor(0x0b, 0x2a, 0x42));
  painter.setPen(QPen(Qt::white, 0.75));
  painter.drawRoundedRect(QRectF(2.5, 3.25, 11, 7.5), 0.75, 0.75);
  QPen pulse(QColor(0x7e, 0xe0, 0x7e), 0.75);
  pulse.setJoinStyle(Qt::RoundJoin);
  pulse.setCapStyle(Qt::RoundCap);
  painter.setPen(pulse);
  painter.setBrush(Qt::NoBrush);
  const QPointF line[] = {{3.5, 7.25}, {5.5, 7.25}, {6.5, 5.25}, {8, 9.25}, {9, 6.25}, {10, 7.25}, {12.5, 7.25}};
  painter.drawPolyline(line, 7);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(7, 11, 2, 1.5));
  painter.drawRoundedRect(QRectF(4.5, 12.5, 7, 1), 0.5, 0.5);
}

void PaintShape(QPainter& painter, const Glyph& glyph) {
  const QColor fill = QColor::fromRgba(glyph.colour);
  painter.setPen(QPen(Outline(fill), 1));
  painter.setBrush(fill);
  QRectF letterBox(0, 0, 16, 16);
  switch (glyph.shape) {
    case GlyphShape::kScreen:
      painter.drawRect(QRectF(1.5, 2.5, 13, 9));
      painter.drawRect(QRectF(5.5, 12.5, 5, 2));
      letterBox = QRectF(1.5, 2.5, 13, 9);
      break;
    case GlyphShape::kLaptop:
      painter.drawRect(QRectF(3.5, 3.5, 9, 7));
      Polygon(painter, {{1, 13.5}, {15, 13.5}, {13.5, 11}, {2.5, 11}});
      letterBox = QRectF(3.5, 3.5, 9, 7);
      break;
    case GlyphShape::kServer:
      for (const double y : {1.5, 6.0, 10.5}) painter.drawRect(QRectF(2.5, y, 11, 4));
      painter.setBrush(QColor(0x7e, 0xe0, 0x7e));
      painter.setPen(Qt::NoPen);
      for (const double y : {3.0, 7.5, 12.0}) painter.drawRect(QRectF(4, y, 1.5, 1.5));
      letterBox = QRectF(5, 0, 11, 16);
      break;
    case GlyphShape::kPrinter:
      painter.setBrush(Qt::white);
      painter.drawRect(QRectF(4.5, 1.5, 7, 5));
      painter.setBrush(fill);
      painter.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
      painter.setBrush(Qt::white);
      painter.drawRect(QRectF(4.5, 10.5, 7, 4));
      break;
    case GlyphShape::kPerson:
      painter.drawEllipse(QRectF(5, 1.5, 6, 6));
      painter.drawChord(QRectF(2, 8.5, 12, 12), 0, 180 * 16);
      break;
    case GlyphShape::kDatabase:
      painter.drawRect(QRectF(2.5, 3.5, 11, 9.5));
      painter.drawEllipse(QRectF(2.5, 10.5, 11, 4));
      painter.setPen(Qt::NoPen);
      painter.drawRect(QRectF(3, 3.5, 10, 9));
      painter.setPen(QPen(Outline(fill), 1));
      painter.drawEllipse(QRectF(2.5, 1.5, 11, 4));
      break;
    case GlyphShape::kGlobe:
      painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(Outline(fill), 0.75));
      painter.drawEllipse(QRectF(5, 1.5, 6, 13));
      painter.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
      painter.drawLine(QPointF(3, 4.5), QPointF(13, 4.5));
      painter.drawLine(QPointF(3, 11.5), QPointF(13, 11.5));
      break;
    case GlyphShape::kWall:
      for (int row = 0; row < 4; ++row) {
        const double y = 1.5 + row * 3.5;
        const double shift = row % 2 == 0 ? 0 : -3;
        for (double x = 1.5 + shift; x < 14.5; x += 6) {
          const double left = x < 1.5 ? 1.5 : x;
          const double right = x + 6 > 14.5 ? 14.5 : x + 6;
          painter.drawRect(QRectF(left, y, right - left, 3.5));
        }
      }
      break;
    case GlyphShape::kNetwork:
      painter.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1, 1);
      painter.setBrush(QColor(30, 30, 30));
      painter.setPen(Qt::NoPen);
      for (const double x : {3.0, 6.0, 9.0}) painter.drawRect(QRectF(x, 8, 2, 2));
      painter.setBrush(QColor(0x7e, 0xe0, 0x7e));
      painter.drawEllipse(QRectF(12, 7, 1.5, 1.5));
      painter.setPen(QPen(Outline(fill), 1));
      painter.drawLine(QPointF(4, 5.5), QPointF(4, 2));
      painter.drawLine(QPointF(12, 5.5), QPointF(12, 2));
      letterBox = QRectF(0, 11, 16, 5);
      break;
    case GlyphShape::kFolder:
      Polygon(painter, {{1.5, 3.5}, {6.5, 3.5}, {8.5, 5.5}, {14.5, 5.5}, {14.5, 13.5}, {1.5, 13.5}});
      letterBox = QRectF(1.5, 5.5, 13, 8);
      break;
    case GlyphShape::kPage:
      Polygon(painter, {{3.5, 1.5}, {10.5, 1.5}, {13.5, 4.5}, {13.5, 14.5}, {3.5, 14.5}});
      letterBox = QRectF(3.5, 4, 10, 10);
      break;
    case GlyphShape::kCircle:
      painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      break;
    case GlyphShape::kSquare:
      painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
      break;
    case GlyphShape::kDiamond:
      Polygon(painter, {{8, 1}, {15, 8}, {8, 15}, {1, 8}});
      break;
    case GlyphShape::kTriangle:
      Polygon(painter, {{8, 1.5}, {15, 14.5}, {1, 14.5}});
      letterBox = QRectF(0, 4, 16, 11);
      break;
    case GlyphShape::kArrowUp: Arrow(painter, 0); break;
    case GlyphShape::kArrowDown: Arrow(painter, 180); break;
    case GlyphShape::kArrowRight: Arrow(painter, 90); break;
    case GlyphShape::kChart: {
      painter.setBrush(Qt::white);
      painter.setPen(QPen(QColor(90, 90, 90), 1));
      painter.drawRect(QRectF(1.5, 1.5, 13, 13));
      QPen line(fill, 1.5);
      line.setJoinStyle(Qt::RoundJoin);
      painter.setPen(line);
      const QPointF points[] = {{3, 12}, {6, 8}, {9, 10}, {13, 4}};
      painter.drawPolyline(points, 4);
      break;
    }
    case GlyphShape::kBell:
      painter.drawChord(QRectF(3, 1.5, 10, 16), 0, 180 * 16);
      painter.drawRect(QRectF(2, 9.5, 12, 2.5));
      painter.drawEllipse(QRectF(6.5, 12, 3, 3));
      break;
    case GlyphShape::kCalendar:
      painter.setBrush(Qt::white);
      painter.drawRect(QRectF(1.5, 2.5, 13, 12));
      painter.setBrush(fill);
      painter.drawRect(QRectF(1.5, 2.5, 13, 3.5));
      letterBox = QRectF(1.5, 6, 13, 8.5);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(90, 90, 90));
      for (const double y : {7.5, 10.5}) {
        for (const double x : {3.5, 6.5, 9.5, 12.0}) painter.drawRect(QRectF(x, y, 1.5, 1.5));
      }
      break;
    case GlyphShape::kClock:
      painter.setBrush(Qt::white);
      painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      painter.setPen(QPen(fill, 1.5, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(8, 8), QPointF(8, 4));
      painter.drawLine(QPointF(8, 8), QPointF(11, 9.5));
      break;
    case GlyphShape::kChip:
      painter.drawRect(QRectF(3.5, 3.5, 9, 9));
      for (const double p : {5.0, 8.0, 11.0}) {
        painter.drawLine(QPointF(p, 1), QPointF(p, 3.5));
        painter.drawLine(QPointF(p, 12.5), QPointF(p, 15));
        painter.drawLine(QPointF(1, p), QPointF(3.5, p));
        painter.drawLine(QPointF(12.5, p), QPointF(15, p));
      }
      letterBox = QRectF(3.5, 3.5, 9, 9);
      break;
    case GlyphShape::kDisk:
      painter.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
      painter.setBrush(QColor(0x7e, 0xe0, 0x7e));
      painter.setPen(Qt::NoPen);
      painter.drawEllipse(QRectF(11.5, 9, 1.5, 1.5));
      painter.setPen(QPen(Outline(fill), 1));
      painter.drawLine(QPointF(3.5, 9.75), QPointF(9.5, 9.75));
      break;
    case GlyphShape::kMemory:
      painter.drawRect(QRectF(0.5, 4.5, 15, 6));
      painter.setBrush(QColor(30, 30, 30));
      painter.setPen(Qt::NoPen);
      for (const double x : {2.0, 6.0, 10.0}) painter.drawRect(QRectF(x, 6, 3, 3));
      painter.setBrush(QColor(0xd4, 0xaf, 0x37));
      for (double x = 1.5; x < 15; x += 2) painter.drawRect(QRectF(x, 11, 1, 2));
      break;
    case GlyphShape::kRefresh: {
      QPen pen(fill, 2, Qt::SolidLine, Qt::FlatCap);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      painter.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
      painter.setPen(Qt::NoPen);
      painter.setBrush(fill);
      Polygon(painter, {{9, 0.5}, {13.5, 3.5}, {8.5, 6}});
      break;
    }
    case GlyphShape::kApplication:
      PaintApplication(painter);
      return;
  }
  Letters(painter, glyph.letters, fill, letterBox);
}

// An engine whose pixmaps are its paint on a transparent ground.
class PaintedEngine : public QIconEngine {
 public:
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap image(size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return image;
  }
};

class GlyphEngine : public PaintedEngine {
 public:
  explicit GlyphEngine(const Glyph& glyph) : glyph_(glyph) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    if (mode == QIcon::Disabled) painter->setOpacity(painter->opacity() * 0.4);
    PaintGlyph(*painter, QRectF(rect), glyph_);
    painter->restore();
  }
  QIconEngine* clone() const override { return new GlyphEngine(glyph_); }
  QString key() const override { return QStringLiteral("qv-glyph"); }

 private:
  Glyph glyph_;
};

void PaintBadge(QPainter& painter, const QRectF& rect, Badge badge) {
  // The lower right of the square the base fills.
  const double whole = std::min(rect.width(), rect.height());
  const double side = whole * 0.55;
  const QPointF end = rect.center() + QPointF(whole / 2, whole / 2);
  const QRectF box(end.x() - side, end.y() - side, side, side);
  painter.save();
  painter.translate(box.topLeft());
  painter.scale(side / 8.0, side / 8.0);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPen rim(Qt::white, 1);
  switch (badge) {
    case Badge::kNone:
      break;
    case Badge::kOk: {
      painter.setPen(rim);
      painter.setBrush(QColor(0x2e, 0x7d, 0x32));
      painter.drawEllipse(QRectF(0.5, 0.5, 7, 7));
      painter.setPen(QPen(Qt::white, 1.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const QPointF check[] = {{2.2, 4.2}, {3.6, 5.6}, {6, 2.6}};
      painter.drawPolyline(check, 3);
      break;
    }
    case Badge::kAlert:
      painter.setPen(rim);
      painter.setBrush(QColor(0xf5, 0xa6, 0x23));
      Polygon(painter, {{4, 0.3}, {7.8, 7.5}, {0.2, 7.5}});
      painter.setPen(QPen(QColor(40, 40, 40), 1.1, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(4, 3), QPointF(4, 5));
      painter.drawPoint(QPointF(4, 6.4));
      break;
    case Badge::kError:
      painter.setPen(rim);
      painter.setBrush(QColor(0xd3, 0x2f, 0x2f));
      painter.drawEllipse(QRectF(0.5, 0.5, 7, 7));
      painter.setPen(QPen(Qt::white, 1.1, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(4, 2), QPointF(4, 4.4));
      painter.drawPoint(QPointF(4, 5.9));
      break;
    case Badge::kOffline:
      painter.setPen(rim);
      painter.setBrush(QColor(0x61, 0x61, 0x61));
      painter.drawEllipse(QRectF(0.5, 0.5, 7, 7));
      painter.setPen(QPen(Qt::white, 1.25, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(2.3, 4), QPointF(5.7, 4));
      break;
  }
  painter.restore();
}

class BadgeEngine : public PaintedEngine {
 public:
  BadgeEngine(const QIcon& base, Badge badge) : base_(base), badge_(badge) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->save();
    // Offline: the base shows faded under its mark.
    if (badge_ == Badge::kOffline) painter->setOpacity(painter->opacity() * 0.45);
    base_.paint(painter, rect, Qt::AlignCenter, mode, state);
    painter->restore();
    PaintBadge(*painter, QRectF(rect), badge_);
  }
  QIconEngine* clone() const override { return new BadgeEngine(base_, badge_); }
  QString key() const override { return QStringLiteral("qv-badge"); }
  QString iconName() override { return base_.name(); }

 private:
  QIcon base_;
  Badge badge_;
};

}  // namespace

void PaintGlyph(QPainter& painter, const QRectF& rect, const Glyph& glyph) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Square, centred in the rectangle.
  const double side = std::min(rect.width(), rect.height());
  painter.translate(rect.center() - QPointF(side / 2, side / 2));
  painter.scale(side / kGrid, side / kGrid);
  PaintShape(painter, glyph);
  painter.restore();
}

QIcon DrawnIcon(const Glyph& glyph) { return QIcon(new GlyphEngine(glyph)); }

QIcon BadgedIcon(const QIcon& base, Badge badge) {
  if (badge == Badge::kNone) return base;
  return QIcon(new BadgeEngine(base, badge));
}

}  // namespace qv
