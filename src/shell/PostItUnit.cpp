/*
 * Runs the floating info panel, the shared timer that reloads it and the helpers that turn its
 * template into rich and plain text. A key change stores the key, marks the panel and restarts the
 * timer. A tick calls Resync on the named panels; ForceResync then reads one row from the copy or
 * the database and passes it to ShowRecord. That joins the values with template parts cut
 * beforehand by PrepareTemplate, which EnsureTemplate runs on first show or read. Position, hidden
 * flag and colour are kept in the program settings under the panel's name.
 */
#include "shell/PostItUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/controls/TnoxMiniHtml.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/PostItListUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/TAPITelefonListForm.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QCloseEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QShowEvent>
#include <QtGui/QWindow>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <array>

namespace {

constexpr int kGlyphSize = 20;
// Pixels by which kerning may make a line wider than the sum of its characters.
constexpr int kKerningSlack = 3;
constexpr int kTimerInterval = 750;

// "$00BBGGRR", as the layout stores colours.
int ColorToNumber(const QColor& color)
{
  // Red sits in the lowest byte, so the default colour 255, 255, 225 becomes 0xE1FFFF. The alpha
  // channel is not stored. NumberToColor is the exact reverse, and both must change together.
  return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QColor NumberToColor(int number)
{
  return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

QString SettingsGroup(const QString& name)
{
  return QStringLiteral("PostIt/") + name;
}

// The four glyphs, drawn so that they look the same on every desktop.
enum class TGlyph { Close, Copy, Mail, Telefon };

QIcon DrawGlyphIcon(TGlyph glyph)
{
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(60, 60, 60), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  switch (glyph) {
  case TGlyph::Close:
    painter.drawRect(QRectF(1.5, 1.5, 13, 13));
    painter.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    painter.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
    break;
  case TGlyph::Copy:
    painter.drawRect(QRectF(1.5, 1.5, 8, 10));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(6.5, 4.5, 8, 10));
    break;
  case TGlyph::Mail:
    painter.drawRect(QRectF(1.5, 3.5, 13, 9));
    painter.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
    painter.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
    break;
  case TGlyph::Telefon: {
    QPainterPath handset;
    handset.moveTo(3, 2);
    handset.lineTo(6, 2);
    handset.lineTo(7, 5.5);
    handset.lineTo(5.5, 7);
    handset.quadTo(7, 9.5, 9, 10.5);
    handset.lineTo(10.5, 9);
    handset.lineTo(14, 10);
    handset.lineTo(14, 13);
    handset.quadTo(5, 14, 2, 4);
    handset.closeSubpath();
    painter.setBrush(QColor(60, 60, 60));
    painter.drawPath(handset);
    break;
  }
  }
  painter.end();
  return QIcon(pixmap);
}

// Drawn once: every panel of the session has the same four glyphs. Kept until the process ends, so
// no pixmap outlives the application object in a static destructor.
QIcon GlyphIcon(TGlyph glyph)
{
  // The glyph's enum value is the index into this array, so the icons must stand in the order of
  // TGlyph.
  static const auto* const icons =
      new std::array<QIcon, 4>{DrawGlyphIcon(TGlyph::Close), DrawGlyphIcon(TGlyph::Copy), DrawGlyphIcon(TGlyph::Mail),
                               DrawGlyphIcon(TGlyph::Telefon)};
  return (*icons)[size_t(glyph)];
}

QToolButton* NewGlyph(QWidget* parent, const QString& name, TGlyph glyph, const QString& hint)
{
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setIcon(GlyphIcon(glyph));
  button->setIconSize(QSize(16, 16));
  button->setFixedSize(kGlyphSize, kGlyphSize);
  button->setToolTip(hint);
  // The panel sets a pointing hand that its children would inherit; the glyphs go back to the
  // arrow. Without a focus policy a click on them leaves the keyboard focus where it was.
  button->setCursor(Qt::ArrowCursor);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// A field value in the template: markup characters escaped, line breaks become <br>.
QString EscapedValue(const QString& text)
{
  QString value = text;
  // The ampersand goes first, otherwise the one in "&lt;" would be escaped again. CR LF goes
  // before the single characters so that one line end gives one <br>: "A & B\r\nC" becomes "A
  // &amp; B<br>C".
  value.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  value.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  value.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  value.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  value.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  value.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
  return value;
}

// The styles open at the end of `text`, given those open before it; kept as their opening tags.
void FollowStyles(const QString& text, QStringList& open)
{
  static const QRegularExpression style(QStringLiteral(R"(<(/?)(font|b|i|u|s|hi)(\s[^>]*)?>)"),
                                        QRegularExpression::CaseInsensitiveOption);
  for (const QRegularExpressionMatch& match : style.globalMatch(text)) {
    const QString name = match.captured(2).toLower();
    if (match.captured(1).isEmpty()) {
      open.append(match.captured(0));
      continue;
    }
    // A closing tag takes away the innermost open tag of its name, even when others were opened
    // after it: "<b><i></b>" leaves "<i>". A closing tag without a partner changes nothing.
    for (qsizetype i = open.size() - 1; i >= 0; --i) {
      static const QRegularExpression tagName(QStringLiteral(R"(^<([A-Za-z]+))"));
      if (tagName.match(open[i]).captured(1).toLower() == name) {
        open.removeAt(i);
        break;
      }
    }
  }
}

QString Cell(const QString& miniHtml)
{
  const QString rich = TnoxMiniHtml::ToRichText(miniHtml);
  // An empty cell gets a non-breaking space so that a blank line of the template keeps its height
  // as a table row.
  return rich.trimmed().isEmpty() ? QStringLiteral("&nbsp;") : rich;
}

// The mini-HTML as plain text: a line per line break, a tab for an indent, tags dropped.
QString PlainText(const QString& miniHtml)
{
  static const QRegularExpression br(QStringLiteral(R"(<br\s*/?>)"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression ind(QStringLiteral(R"(<ind\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tag(QStringLiteral(R"(</?[A-Za-z][^>]*>)"));
  QString text = miniHtml;
  text.replace(br, QStringLiteral("\n"));
  text.replace(ind, QStringLiteral("\t"));
  text.remove(tag);
  // Entities are decoded after the tags are gone, so an escaped "&lt;b&gt;" in a value survives as
  // the text "<b>". The ampersand comes last, otherwise "&amp;lt;" would end up as "<" instead of
  // "&lt;".
  text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
  text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return text;
}

} // namespace

// ---- the shared timer -----------------------------------------------------------------------------

QTimer* PostItTimer()
{
  // The application object owns the timer and deletes it; the QPointer then turns null instead of
  // dangling.
  static QPointer<QTimer> timer;
  if (!timer) {
    timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(kTimerInterval);
    QObject::connect(timer, &QTimer::timeout, timer, &PostItTimerTick);
  }
  return timer;
}

void PostItTimerTick()
{
  QTimer* timer = PostItTimer();
  // Stopped during the pass, so a load that takes longer than the interval, or runs an event loop,
  // can't start a second pass inside the first. The next interval counts from the end of this one.
  timer->stop();
  // Panels have an owner but are still found here, because Qt::Tool makes them windows of their
  // own. A panel without a name is skipped and has to be reloaded by direct calls.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* panel = qobject_cast<TPostIt*>(window);
    if (!panel || panel->PostItName().isEmpty())
      continue;
    RunStep([&] { panel->Resync(); });
  }
  timer->start();
}

// ---- the panel ------------------------------------------------------------------------------------

TPostIt::TPostIt(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), fHtml(new QLabel(this)),
      fClose(NewGlyph(this, QStringLiteral("CloseLabel"), TGlyph::Close, QStringLiteral("Schließen"))),
      fCopy(NewGlyph(this, QStringLiteral("CopyLabel"), TGlyph::Copy, QStringLiteral("In Zwischenablage kopieren"))),
      fMail(NewGlyph(this, QStringLiteral("MailLabel"), TGlyph::Mail, QStringLiteral("E-Mail schreiben"))),
      fTelefon(NewGlyph(this, QStringLiteral("TelefonLabel"), TGlyph::Telefon, QString()))
{
  setObjectName(QStringLiteral("PostIt"));
  // Closing must only hide the panel, since it can be shown again later.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setCursor(Qt::PointingHandCursor);
  setFont(QFont(QStringLiteral("Verdana"), 8));
  fHtml->setObjectName(QStringLiteral("InfoHTMLDBText"));
  fHtml->setTextFormat(Qt::RichText);
  fHtml->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  fHtml->setWordWrap(true);
  fHtml->setContentsMargins(4, 2, 4, 2);
  // the panel is dragged by the text too
  fHtml->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The label fills the whole panel, so it has to lie beneath the glyphs or it would cover them.
  fHtml->lower();
  fMail->hide();
  fTelefon->hide();
  connect(fClose, &QToolButton::clicked, this, [this] { CloseLabelClick(); });
  connect(fCopy, &QToolButton::clicked, this, [this] { CopyLabelClick(); });
  connect(fMail, &QToolButton::clicked, this, [this] { MailLabelClick(); });
  connect(fTelefon, &QToolButton::clicked, this, [this] { TelefonLabelClick(); });
  // A new panel waits for its first binding before the timer reloads anything.
  PostItTimer()->stop();
  // Within the constructor the base version runs even for a derived kind. As no key is bound yet,
  // the panel starts in the halved default colour, 127, 127, 112.
  ColorSync();
  resize(DefaultWidth, DefaultHeight);
}

TPostIt::~TPostIt() = default;

void TPostIt::SetID(int value)
{
  if (value == FID)
    return;
  // Stopping and starting again begins a full new interval. While keys change faster than that,
  // nothing loads; the reload follows once the selection rests. The timer is shared, so a change
  // in one panel postpones the others too.
  QTimer* timer = PostItTimer();
  timer->stop();
  FID = value;
  fDirty = true;
  ColorSync();
  timer->start();
}

void TPostIt::ResyncDirect(int id)
{
  FID = id;
  Resync();
}

void TPostIt::KeyChanged()
{
  // The same sequence as in SetID, for kinds with further keys. There is no comparison with the
  // old key here: a caller that reports an unchanged key causes a needless reload.
  QTimer* timer = PostItTimer();
  timer->stop();
  fDirty = true;
  ColorSync();
  timer->start();
}

void TPostIt::SetUserColor(const QColor& color)
{
  FUserColor = color;
  ColorSync();
}

void TPostIt::SetVirtualTable(TnoxVirtualTable* copy)
{
  // Only the pointer is kept and nothing here deletes the copy, so it must stay alive while it is
  // set. With a copy set, ForceResync no longer uses the database query.
  fVirtualTable = copy;
  if (copy)
    copy->Sync(objectName(), false);
}

void TPostIt::SetKey(TPostItKey, int) {}

void TPostIt::SetKey(TPostItKey, const QDate&) {}

void TPostIt::ColorSync()
{
  const QColor shown =
      FID != 0 ? FUserColor : QColor(FUserColor.red() / 2, FUserColor.green() / 2, FUserColor.blue() / 2);
  // a move through a list sets the key many times a second; the colour rarely changes
  if (autoFillBackground() && palette().color(QPalette::Window) == shown)
    return;
  QPalette colours = palette();
  colours.setColor(QPalette::Window, shown);
  setPalette(colours);
  setAutoFillBackground(true);
  update();
}

void TPostIt::Resync()
{
  // A hidden panel keeps its mark, so it catches up on the first tick after it is shown.
  if (fDirty && isVisible())
    ForceResync();
}

void TPostIt::ForceResync()
{
  if (!isVisible())
    return;
  // The record is copied out because the query it comes from is gone before ShowRecord runs. It
  // stays empty for an unbound panel or a key without a row, and the template is then shown
  // without values.
  std::optional<QSqlRecord> row;
  if (fVirtualTable) {
    fVirtualTable->Sync(objectName(), false);
    QString statement, where, orderBy, groupBy;
    // Only the statement part is used. Any condition or order split off from the text is dropped,
    // and the row is picked by its ID alone.
    SplitSQL(fVirtualSQL, statement, where, orderBy, groupBy);
    if (FID > 0 && fVirtualTable->Container()) {
      QSqlQuery query = fVirtualTable->Container()->RunVirtual(statement.trimmed() + QStringLiteral(" WHERE ID = ")
                                                               + QString::number(FID));
      if (query.next())
        row = query.record();
    }
  } else if (!fQuerySQL.isEmpty() && FID > 0) {
    // The key is the query's parameter :ID, bound wherever it stands.
    static const QRegularExpression parameter(QStringLiteral(R"((?<!:):ID\b)"));
    QString sql = fQuerySQL;
    QVariantList values;
    // One value per occurrence is needed because the question marks are bound by position: "A =
    // :ID OR B = :ID" with key 7 becomes "A = ? OR B = ?" with the values 7, 7. The pattern leaves
    // "::ID" and ":IDX" alone.
    for (qsizetype i = 0, n = sql.count(parameter); i < n; ++i)
      values.append(FID);
    sql.replace(parameter, QStringLiteral("?"));
    QSqlQuery query = noxGlobals->Run(sql, values);
    if (query.next())
      row = query.record();
  }
  // Cleared only after the load. If the query throws, this line isn't reached and the mark stays
  // for the next tick.
  fDirty = false;
  ShowRecord(row ? &*row : nullptr);
}

QString TPostIt::FieldText(const QSqlRecord& row, const QString& field) const
{
  const int index = row.indexOf(field);
  // A placeholder without a matching column shows as empty text and is not an error.
  return index < 0 ? QString() : FieldAsString(row.value(index));
}

QString TPostIt::FieldHTML(const QSqlRecord& row, const QString& field) const
{
  return EscapedText(FieldText(row, field));
}

QString TPostIt::EscapedText(const QString& text)
{
  return EscapedValue(text);
}

void TPostIt::SetHTMLTemplate(const QString& miniHtml)
{
  static const QRegularExpression face(QStringLiteral(R"re(face\s*=\s*"(verdana|arial)")re"),
                                       QRegularExpression::CaseInsensitiveOption);
  QString text = miniHtml;
  // Line ends in the source of the template only lay it out; breaks that should show are written
  // as <br>.
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  text.replace(face, QStringLiteral("face=\"Segoe UI\""));
  fTemplate = text;
  fTemplatePending = true;
  if (isVisible())
    EnsureTemplate();
}

void TPostIt::EnsureTemplate() const
{
  if (!fTemplatePending)
    return;
  // Logically const: what the panel shows is the empty template from the moment it was set.
  auto* self = const_cast<TPostIt*>(this);
  // The flag must fall before the calls below, because ShowRecord calls EnsureTemplate itself and
  // would recurse without end. PrepareTemplate comes first since ShowRecord joins the parts it
  // makes.
  self->fTemplatePending = false;
  self->PrepareTemplate();
  self->ShowRecord(nullptr);
}

void TPostIt::showEvent(QShowEvent* event)
{
  EnsureTemplate();
  QWidget::showEvent(event);
}

QLabel* TPostIt::InfoHTMLDBText() const
{
  EnsureTemplate();
  return fHtml;
}

// The template is taken apart once: its text between the placeholders, and the same for its rich-text
// form, in which each placeholder stands as a token of private-use characters that the conversion
// keeps. Showing a record then only joins the parts with the values.
void TPostIt::PrepareTemplate()
{
  static const QRegularExpression placeholder(QStringLiteral(R"(<#([A-Za-z_][A-Za-z0-9_]*)>)"));
  static const QRegularExpression token(QStringLiteral("\uE000(\\d+)\uE001"));
  fFields.clear();
  fMiniParts.clear();
  fRichParts.clear();
  QString tokenized;
  qsizetype position = 0;
  // A placeholder used twice is listed once and both places share its index. "Film:
  // <#Titel><br><#Titel>" gives one field and the parts "Film: " with 0, "<br>" with 0 and an
  // empty rest with -1.
  for (const QRegularExpressionMatch& match : placeholder.globalMatch(fTemplate)) {
    const QString name = match.captured(1);
    qsizetype field = fFields.indexOf(name, 0);
    if (field < 0) {
      field = fFields.size();
      fFields.append(name);
    }
    const QString before = fTemplate.mid(position, match.capturedStart() - position);
    fMiniParts.push_back({before, int(field)});
    tokenized += before + QChar(0xE000) + QString::number(field) + QChar(0xE001);
    position = match.capturedEnd();
  }
  fMiniParts.push_back({fTemplate.mid(position), -1});
  tokenized += fTemplate.mid(position);

  // The conversion wraps rows and cells around the tokens. Each token carries its field index, so
  // the rich parts find their values without relying on the order of the mini-HTML parts.
  const QString rich = TwoColumnRichText(tokenized);
  position = 0;
  for (const QRegularExpressionMatch& match : token.globalMatch(rich)) {
    fRichParts.push_back({rich.mid(position, match.capturedStart() - position), match.captured(1).toInt()});
    position = match.capturedEnd();
  }
  fRichParts.push_back({rich.mid(position), -1});
}

QString TPostIt::JoinParts(const std::vector<TTemplatePart>& parts, const QStringList& values)
{
  QString result;
  for (const TTemplatePart& part : parts) {
    result += part.Text;
    if (part.Field >= 0)
      result += values.value(part.Field);
  }
  return result;
}

QStringList TPostIt::FieldValues(const QSqlRecord* row) const
{
  // The values stand in the order of fFields, one for each entry even without a row; JoinParts
  // relies on this when it looks them up by index.
  QStringList values;
  for (const QString& field : fFields)
    values.append(row ? FieldHTML(*row, field) : QString());
  return values;
}

QString TPostIt::FilledHTML(const QSqlRecord* row) const
{
  EnsureTemplate();
  return JoinParts(fMiniParts, FieldValues(row));
}

void TPostIt::ShowRecord(const QSqlRecord* row)
{
  EnsureTemplate();
  // A value stands in its cell already: the indents of its continuation lines fall away there.
  static const QRegularExpression ind(QStringLiteral(R"(<ind\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption);
  const QStringList values = FieldValues(row);
  // This form keeps the indents in the values, because PlainText turns them into tabs for the
  // clipboard. Only the copies made for the table cells lose them.
  fShownMiniHtml = JoinParts(fMiniParts, values);
  QStringList cells = values;
  for (QString& cell : cells)
    if (cell.contains(QLatin1Char('<')))
      cell.remove(ind);
  fHtml->setText(JoinParts(fRichParts, cells));
}

QString TPostIt::ShownText() const
{
  EnsureTemplate();
  return fHtml->text();
}

QString TPostIt::ShownPlainText() const
{
  EnsureTemplate();
  return PlainText(fShownMiniHtml);
}

QString TPostIt::TwoColumnRichText(const QString& miniHtml)
{
  static const QRegularExpression br(QStringLiteral(R"(<br\s*/?>)"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression ind(QStringLiteral(R"re(<ind\b[^>]*?\bx\s*=\s*["']?(\d+)["']?[^>]*>)re"),
                                      QRegularExpression::CaseInsensitiveOption);
  // Without an indent there is nothing to align, so the text is converted directly and no table is
  // built.
  if (!ind.match(miniHtml).hasMatch())
    return TnoxMiniHtml::ToRichText(miniHtml);
  QString rows;
  QStringList open;
  // Each line becomes cells of its own, so styles still open are repeated at the start of each
  // cell. "<b>Ort<IND X="60">Bonn<br>Kino" gives the cells "<b>Ort" and "<b>Bonn", then a row over
  // both columns with "<b>Kino".
  for (const QString& line : miniHtml.split(br)) {
    const QString before = open.join(QString());
    const QRegularExpressionMatch indent = ind.match(line);
    if (!indent.hasMatch()) {
      FollowStyles(line, open);
      rows += QStringLiteral("<tr><td colspan=\"2\">") + Cell(before + line) + QStringLiteral("</td></tr>");
      continue;
    }
    const QString left = line.left(indent.capturedStart());
    const QString right = line.mid(indent.capturedEnd());
    FollowStyles(left, open);
    const QString atIndent = open.join(QString());
    FollowStyles(right, open);
    // The width is filled in before the cells are appended, so a "%1" in the template text is not
    // taken for a placeholder.
    rows += QStringLiteral("<tr><td width=\"%1\" style=\"white-space:nowrap\">").arg(indent.captured(1).toInt())
            + Cell(before + left) + QStringLiteral("</td><td>") + Cell(atIndent + right) + QStringLiteral("</td></tr>");
  }
  // the table as wide as the panel, so that values can be aligned to its right edge
  return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">") + rows
         + QStringLiteral("</table>");
}

QString TPostIt::LineBreakText(const QString& text, const QString& fontName, int indent, int width, int fontSize) const
{
  const QFontMetrics& metrics = Metrics(fontName, fontSize);
  const QString breakText = QStringLiteral("<br><IND X=\"%1\">").arg(indent);
  // A width of 200 with an indent of 60 leaves 138 pixels. The first line gets the same room, as
  // it is expected to start at the indent too.
  const int room = width - indent - 2;
  QString result;
  QString line;
  // The line's width as the sum of its characters' advances; the line itself is measured only when
  // that sum comes near the room, where kerning could decide.
  int estimate = 0;
  for (const QChar c : text) {
    if (c == QLatin1Char('\n'))
      continue;
    const int advance = metrics.horizontalAdvance(c);
    // With 138 pixels of room, a sum of up to 134 is accepted without measuring. Above that the
    // whole line is measured, and that result decides.
    const bool fits = estimate + advance < room - kKerningSlack || metrics.horizontalAdvance(line + c) <= room;
    if (!fits || c == QLatin1Char('\r')) {
      result += line + breakText;
      // The carriage return or blank that caused the break is swallowed; another character opens
      // the next line and its advance starts the new sum.
      line = (c == QLatin1Char('\r') || c == QLatin1Char(' ')) ? QString() : QString(c);
      estimate = line.isEmpty() ? 0 : advance;
    } else {
      line += c;
      estimate += advance;
    }
  }
  return result + line;
}

const QFontMetrics& TPostIt::Metrics(const QString& fontName, int fontSize) const
{
  const std::pair<QString, int> key(fontName, fontSize);
  // Kept per font name and size, as wrapping needs the same metrics again and again. The returned
  // reference stays valid when further fonts are added, because a std::map doesn't move its
  // entries.
  auto found = fMetrics.find(key);
  if (found == fMetrics.end()) {
    QFont font(fontName);
    font.setPointSize(fontSize);
    found = fMetrics.emplace(key, QFontMetrics(font, this)).first;
  }
  return found->second;
}

void TPostIt::SaveToRegistry()
{
  if (FPostItName.isEmpty())
    return;
  QSettings settings = ProgramSettings();
  settings.beginGroup(SettingsGroup(FPostItName));
  settings.setValue(QStringLiteral("Left"), x());
  settings.setValue(QStringLiteral("Top"), y());
  settings.setValue(QStringLiteral("Hidden"), FHidden ? 1 : 0);
  settings.setValue(QStringLiteral("Color"), ColorToNumber(FUserColor));
}

void TPostIt::LoadFromRegistry()
{
  if (FPostItName.isEmpty())
    return;
  QSettings settings = ProgramSettings();
  settings.beginGroup(SettingsGroup(FPostItName));
  if (!settings.contains(QStringLiteral("Left")))
    return;
  // Left and Top are applied one at a time, each keeping the other coordinate, so a layout that
  // ends after Left still moves the panel sideways.
  move(settings.value(QStringLiteral("Left")).toInt(), y());
  if (!settings.contains(QStringLiteral("Top")))
    return;
  move(x(), settings.value(QStringLiteral("Top")).toInt());
  if (!settings.contains(QStringLiteral("Hidden")))
    return;
  // Only the flag is set; showing or hiding the window is left to the caller.
  FHidden = settings.value(QStringLiteral("Hidden")).toInt() != 0;
  if (!settings.contains(QStringLiteral("Color")))
    return;
  const int color = settings.value(QStringLiteral("Color")).toInt();
  // Text that isn't a number converts to 0 and, like a stored 0, leaves the present colour in
  // place.
  if (color > 0)
    SetUserColor(NumberToColor(color));
}

// ---- glyphs ---------------------------------------------------------------------------------------

void TPostIt::CloseLabelClick()
{
  // hide() sends no close event, so the flag has to be set here for SaveToRegistry to store the
  // panel as hidden.
  FHidden = true;
  hide();
}

void TPostIt::CopyLabelClick()
{
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(ShownPlainText());
}

void TPostIt::MailLabelClick()
{
  OpenMailTo(fMailTo, QString(), QString(), QString());
}

void TPostIt::TelefonLabelClick()
{
  QStringList numbers;
  if (!FindPhoneNumbers(fTelefonNumbers, numbers)) {
    noxFormServices().ShowMessage(QStringLiteral("Keine gültige Telefonnummer erkannt"));
    return;
  }
  TTAPITelefonListForm::ShowTelefonListe(numbers, fKontakt, this);
}

// ---- window ---------------------------------------------------------------------------------------

void TPostIt::PlaceGlyphs()
{
  fHtml->setGeometry(rect());
  // The glyphs are 20 pixels wide and keep their distance from the right edge. At the default
  // width of 250 they start at 228, 207, 182 and 160, which leaves a wider gap between copy and
  // mail.
  fClose->move(width() - 22, 1);
  fCopy->move(width() - 43, 1);
  fMail->move(width() - 68, 1);
  fTelefon->move(width() - 90, 1);
}

void TPostIt::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  PlaceGlyphs();
}

void TPostIt::paintEvent(QPaintEvent* event)
{
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Window).darker(160));
  // A one-pixel outline extends one pixel beyond the rectangle's size at the right and bottom, so
  // it is drawn one smaller to keep those edges inside the panel.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TPostIt::mousePressEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // The window manager moves the panel where it can; otherwise the panel follows the mouse itself.
  if (windowHandle() && windowHandle()->startSystemMove())
    return;
  // The distance from the panel's corner to the grab point. Taken at 130, 110 on a panel at 100,
  // 100 it is 30, 10; with the mouse at 150, 120 the panel then moves to 120, 110.
  fDragOffset = event->globalPosition().toPoint() - pos();
}

void TPostIt::mouseMoveEvent(QMouseEvent* event)
{
  if (fDragOffset)
    move(event->globalPosition().toPoint() - *fDragOffset);
  else
    QWidget::mouseMoveEvent(event);
}

void TPostIt::mouseReleaseEvent(QMouseEvent* event)
{
  // Ends the panel's own drag. After a system move the offset was never set, and clearing it
  // changes nothing.
  fDragOffset.reset();
  QWidget::mouseReleaseEvent(event);
}

void TPostIt::closeEvent(QCloseEvent* event)
{
  // A close request (the window manager's close button) hides the panel as the close glyph does;
  // the panel itself lives as long as its list, which frees it without closing it.
  FHidden = true;
  QWidget::closeEvent(event);
}
