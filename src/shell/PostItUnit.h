#pragma once
// The info panel ("Pöstli"): a small frameless window, always on top, that shows one record of the
// current selection (a film, a cinema, an operator ...) through an HTML template whose placeholders
// <#Field> are filled from the panel's query over the database or over a master-data copy. A key
// change only marks the panel; the shared 750 ms timer reloads the marked panels that are visible,
// so that moving through a list stays fast. The panel kinds derive from TPostIt.

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QWidget>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QSqlRecord;
class QTimer;
class QToolButton;
class TnoxVirtualTable;

// The keys a panel list hands to its panels besides their binding (`ID`). Each kind takes the ones
// it shows and ignores the others.
enum class TPostItKey {
  EinsatzID,
  FilmID,
  TheaterID,
  BetreiberID,
  FassungID,
  Spielwoche,
  Belegdatum,
  KontaktID, // the contact a contact panel shows
  Modus,     // the e-delivery panel's query: 0 film, 1 cinema, 3 engagement
};

class TPostIt : public QWidget
{
  Q_OBJECT

public:
  static constexpr int DefaultWidth = 250;
  static constexpr int DefaultHeight = 210;
  static QColor DefaultColor() { return QColor(255, 255, 225); }

  // Invisible, hidden by the user until the layout says otherwise, unbound. `owner` is the main
  // window; the panel stays a window of its own.
  explicit TPostIt(QWidget* owner = nullptr);
  ~TPostIt() override;

  int ID() const { return FID; }
  // An unchanged value does nothing; otherwise, with the shared timer off, the panel is bound,
  // marked and recoloured.
  void SetID(int value);
  // Binds without marking or recolouring, then reloads when marked and visible.
  void ResyncDirect(int id);

  QString PostItName() const { return FPostItName; }
  QString PostItInfo() const { return FPostItInfo; }
  bool Hidden() const { return FHidden; }
  void SetHidden(bool hidden) { FHidden = hidden; }
  QColor UserColor() const { return FUserColor; }
  void SetUserColor(const QColor& color);
  bool Dirty() const { return fDirty; }
  TnoxVirtualTable* VirtualTable() const { return fVirtualTable; }
  // Stores the copy and syncs it.
  void SetVirtualTable(TnoxVirtualTable* copy);

  // The keys of the panel list; the base takes none.
  virtual void SetKey(TPostItKey key, int value);
  virtual void SetKey(TPostItKey key, const QDate& value);

  // Reloads when marked and visible.
  virtual void Resync();
  // Reloads when visible: the copy's statement for the bound row, or the database query with its
  // parameter :ID, opened only for a bound panel; then the template is filled and the mark cleared.
  virtual void ForceResync();
  // The layout under PostIt/<name>/: Left, Top, Hidden and Color (as $00BBGGRR). A panel without
  // a name has none. Reading stops at the first missing value; a colour of 0 is not applied.
  virtual void SaveToRegistry();
  virtual void LoadFromRegistry();
  // A bound panel shows its user colour, an unbound one the user colour with each channel halved.
  virtual void ColorSync();

  // The text wrapped to `width` less `indent` less 2 pixels, measured in the given font on this
  // window: continuation lines start with "<br><IND X="indent">". A carriage return breaks the line
  // and a line feed is dropped; a blank at a break is dropped. Lines break at any character.
  QString LineBreakText(const QString& text, const QString& fontName, int indent, int width, int fontSize) const;

  // The template as set (line breaks removed, Verdana and Arial faces made "Segoe UI").
  QString HTMLTemplate() const { return fTemplate; }
  void SetHTMLTemplate(const QString& miniHtml);
  // The template filled from the row (placeholders empty without one) as the panel shows it.
  QString FilledHTML(const QSqlRecord* row) const;
  // What the panel shows now, as rich text.
  QString ShownText() const;
  // What the panel shows now, as plain text: a line per line, a tab before an indented value.
  QString ShownPlainText() const;

  // The glyphs' actions (close, copy to the clipboard, mail, telephone list).
  void CloseLabelClick();
  void CopyLabelClick();
  void MailLabelClick();
  void TelefonLabelClick();

  // The two-column form of a mini-HTML text: every line with an <IND x="n"> becomes a table row whose
  // first cell, n pixels wide, holds the text before it; the other lines span both cells. Fonts and
  // styles open at a line break are carried into the next line.
  static QString TwoColumnRichText(const QString& miniHtml);

protected:
  // The shown record's value of a placeholder; kinds give formats and calculated fields here.
  virtual QString FieldText(const QSqlRecord& row, const QString& field) const;
  // The same as it goes into the template: by default the text with markup characters escaped and
  // line breaks as <br>; kinds that wrap values themselves give mini-HTML here.
  virtual QString FieldHTML(const QSqlRecord& row, const QString& field) const;
  static QString EscapedText(const QString& text);
  // Fills the template from the row (nullptr: no row).
  void ShowRecord(const QSqlRecord* row);
  // Marks the panel after a key change of a kind, with the shared timer off meanwhile.
  void KeyChanged();

  void SetPostItName(const QString& name) { FPostItName = name; }
  void SetPostItInfo(const QString& info) { FPostItInfo = info; }
  void SetDirty(bool dirty) { fDirty = dirty; }
  void SetQuerySQL(const QString& sql) { fQuerySQL = sql; }
  void SetVirtualSQL(const QString& sql) { fVirtualSQL = sql; }
  QLabel* InfoHTMLDBText() const;
  QToolButton* CloseLabel() const { return fClose; }
  QToolButton* CopyLabel() const { return fCopy; }
  QToolButton* MailLabel() const { return fMail; }
  QToolButton* TelefonLabel() const { return fTelefon; }

  QString fMailTo;
  QString fTelefonNumbers; // separated by "|"
  QString fKontakt;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  struct TTemplatePart
  {
    QString Text;
    int Field = -1; // the placeholder after the text, as index into fFields; -1 at the end
  };

  void PlaceGlyphs();
  void PrepareTemplate();
  // Takes a template set while the panel was hidden apart and shows it empty; most panels of the
  // session never show, and taking a template apart costs more than anything else of a panel.
  void EnsureTemplate() const;
  QStringList FieldValues(const QSqlRecord* row) const;
  static QString JoinParts(const std::vector<TTemplatePart>& parts, const QStringList& values);
  const QFontMetrics& Metrics(const QString& fontName, int fontSize) const;

  QLabel* fHtml;
  QToolButton* fClose;
  QToolButton* fCopy;
  QToolButton* fMail;
  QToolButton* fTelefon;
  TnoxVirtualTable* fVirtualTable = nullptr;
  QString fQuerySQL;
  QString fVirtualSQL;
  QString fTemplate;
  QStringList fFields;                   // the template's placeholders, each once
  std::vector<TTemplatePart> fMiniParts; // the template between its placeholders
  std::vector<TTemplatePart> fRichParts; // its rich-text form between its placeholders
  mutable std::map<std::pair<QString, int>, QFontMetrics> fMetrics;
  QString fShownMiniHtml;
  QString FPostItName;
  QString FPostItInfo;
  QColor FUserColor = DefaultColor();
  int FID = 0;
  bool FHidden = true;
  bool fDirty = false;
  bool fTemplatePending = false;     // set while hidden and not yet taken apart
  std::optional<QPoint> fDragOffset; // where a drag without the window manager's help took hold
};

// The one timer of the process that reloads the marked panels; made on first use, 750 ms, off until
// the first binding.
QTimer* PostItTimer();
// One tick: timer off, every panel window with a name reloads when marked and visible, timer on. A
// panel whose load fails is reported and stays marked, so the next tick tries it again.
void PostItTimerTick();
