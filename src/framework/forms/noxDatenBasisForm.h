#pragma once
// The modal single-record edit dialog from which every edit dialog derives. A derived dialog lays
// out its controls in ContentPanel(), names them after the fields they show ("KategorieEdit" shows
// field `Kategorie`), sets QuerySQL (one row by the parameter :ID), InsertSQL and ModifySQL (named
// parameters :Field, and :Old_Field for the values as read) and Tablename, then calls
// InitBasisForm(). The base shows the record in one of six modes, validates, refuses to overwrite a
// concurrent change of a shown field or of any column the save writes, and saves in one transaction.

#include "framework/controls/noxControlTypes.h"
#include "framework/forms/noxBasisForm.h"
#include "framework/forms/noxBearbeitungsModus.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtSql/QSqlRecord>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

class TnoxDatenBasisForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TnoxDatenBasisForm(QWidget* parent = nullptr);
  ~TnoxDatenBasisForm() override;

  // ---- what the derived dialog sets --------------------------------------------------------
  QString QuerySQL;
  QString InsertSQL;
  QString ModifySQL;
  const QString& Tablename() const { return FTablename; }
  void SetTablename(const QString& name) { FTablename = name; }
  // The key column that an insert returns: the table name followed by "ID".
  QString KeyFieldName() const { return FTablename.isEmpty() ? QString() : FTablename + QStringLiteral("ID"); }
  bool SaveAlways = true;
  TnoxValidateEvent OnValidate;

  // ---- state -------------------------------------------------------------------------------
  int ID() const { return FID; }
  void SetID(int id) { FID = id; }
  int ID2() const { return FID2; }
  noxBearbeitungsModus Modus() const { return FModus; }
  void SetModus(noxBearbeitungsModus modus) { FModus = modus; }
  noxBearbeitungsModus InitModus() const { return FInitModus; }
  void SetInitModus(noxBearbeitungsModus modus) { FInitModus = modus; }
  const QString& Context() const { return FContext; }
  void SetContext(const QString& context) { FContext = context; }
  const QString& ErrorText() const { return FErrorText; }
  // "Name:value" per bound control as loaded, and the names of the controls the user changed.
  QStringList ValueList() const;
  const QStringList& UserChangedList() const { return FUserChangedList; }
  bool fCtrlMouse = false;
  bool fShiftMouse = false;

  // ---- parts -------------------------------------------------------------------------------
  QWidget* ContentPanel() const { return fContentPanel; }
  QLabel* TitelLabel() const { return fTitelLabel; }
  QPushButton* OKButton() const { return fOKButton; }
  QPushButton* CancelButton() const { return fCancelButton; }
  QPushButton* ResetButton() const { return fResetButton; }
  QToolButton* FocusControlSpeedButton() const { return fFocusControlSpeedButton; }

  // ---- use ---------------------------------------------------------------------------------
  // Sets mode, id, context and second id, shows the dialog modally; true when it closed with OK,
  // then extID holds the record's id (the new one after a new, prolongation or clone save).
  virtual bool ShowMe(int& extID, noxBearbeitungsModus extModus, const QString& extContext, int id2);
  // The title line's word for a mode ("Neu: ", "Bearb.: ", "Nur lesen: " ...), for windows that
  // choose their mode by the user's rights.
  static QString TitlePrefix(noxBearbeitungsModus mode);
  // The message of a save refused because another user changed the record meanwhile, for the
  // dialogs that check further rows of their own in the same way.
  static QString ConflictText();
  // The part of ShowMe before showing, for callers that show the dialog themselves.
  void PrepareShow(int extID, noxBearbeitungsModus extModus, const QString& extContext, int id2);
  // Saves and closes: with OK after a save, with Cancel when the record read again leaves nothing
  // to save (nothing changed, a list left empty, a failed read). A concurrent change of the record
  // and every other error keep the dialog open.
  void OKButtonClick();
  // "Abbrechen": closes without saving and without a question; the user said what he wants.
  void CancelButtonClick();
  // Escape and the window's close button: when the dialog holds input the user typed
  // (HasUserInput), asks "Änderungen verwerfen?" first and stays open on "Nein".
  void reject() override;
  void ResetButtonClick();
  // The help rows of the script vocabulary.
  static void GetVariableList(TnoxDefinitionList& list);
  // In edit mode shows the focus pin and focuses the control remembered for this dialog, bringing
  // the tab pages that hold it forward; in other modes hides the pin.
  void InitFocusControl();

  // Conversions of the binding engine, public for their tests.
  static QString FieldText(const QVariant& value);
  static QString EditDisplayText(noxDataType type, const QString& defaultValue, const QVariant& value);
  static QVariant EditStoreValue(noxDataType type, const QString& text, QMetaType fieldType);

protected:
  enum class TTransferStep { Store = 1, Load = 2, Compare = 3, Close = 4 };
  enum class TTransferResult { Done, Conflict, Unchanged, EmptyList, Failed, Refused };

  virtual bool ValidateControls();
  // Stores the controls into the record and writes it. False when the store was refused (the
  // reason is shown); errors of the statement propagate.
  virtual bool Post();
  // Inside the save, after the controls were stored into EditRecord() and before the row is
  // written: sets the row's values that derive from others. An error raised here rolls the save
  // back.
  virtual void BeforePost() {}
  // Inside the save's transaction, after Post wrote the record (ID() holds a new record's key) and
  // before the commit: writes the rows that belong to the record, so that the record and they are
  // stored together or not at all. An error raised here rolls the record back too; the dialog
  // stays open and shows the error once the transaction has ended. Does nothing by default.
  virtual void PostDetails() {}
  // After a successful commit: what follows the stored record (remembering, refreshing, messages).
  virtual void AfterPost() {}
  // After every save attempt of OK, whatever came of it (stored, refused, failed), before the
  // dialog closes or stays open: the save's steps enabled every bound control of an editing
  // dialog again, so a dialog that locks some of them by the record's state locks them again here.
  // Does nothing by default.
  virtual void AfterSaveAttempt() {}
  // Inside the save's transaction, before the compare locks the record's row: takes the locks the
  // save may need that come before rows in the one lock order (a number range), so that the save
  // never holds the row while it waits for such a lock. An error raised here rolls the save back.
  // Does nothing by default.
  virtual void LockBeforeCompare() {}
  // Whether the dialog holds input the user typed since it was shown, which Escape would throw
  // away; a dialog that tracks its input says so here. False by default.
  virtual bool HasUserInput() { return false; }
  // Closes as cancelled without asking: after a question already answered, or when nothing
  // remains to save.
  void CloseWithoutAsking();
  // Inside the save, for the values it writes into the record's row (by the record's field names):
  // true when every value that changes the row meets its column still as the dialog loaded it. A
  // column another workstation changed meanwhile would be overwritten: then the conflict message
  // is reported and the result is false, and the caller refuses the save. Post checks the columns
  // of ModifySQL this way; a dialog that writes its row by its own routine checks what it writes.
  bool WrittenColumnsAsLoaded(const QSqlRecord& written);
  virtual void DoNewForm(QObject* sender, noxDatenForm newForm, int& id, bool newFlag, const QString& newFormCaption,
                         int& formReturnVal);
  virtual void DoValidate(QObject* sender, bool& isValid, QString& errorText);
  virtual std::unique_ptr<TnoxDatenBasisForm> CreateDatenForm(noxDatenForm newForm);

  TTransferResult Transfer(TTransferStep step);
  // The record as read (or re-read inside the save), and the row being written.
  const QSqlRecord& Record() const { return fRecord; }
  QSqlRecord& EditRecord() { return fEditRecord; }
  // The key of the row inserted by the last Post; -1 when none.
  int NewID() const { return fNewID; }

  TScriptValue GetUserVar(const QString& name) override;
  void SetUserVar(const QString& name, const TScriptValue& value) override;

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  enum class TSaveResult { CloseOK, CloseCancel, StayOpen };
  struct TTransferState;

  void BuildFrame();
  void RegisterDatenVocabulary();
  void FormShow();
  void Reset();
  void FillLists();
  void ApplyCaptions();
  void FocusFirstControl();
  TSaveResult Save();
  TSaveResult SaveInTransaction();
  TSaveResult SaveInTransactionDeferred();
  TSaveResult SaveOnce();
  void Report(std::function<void()> show);
  void ReportMessage(const QString& text);
  void ReportCurrentError(const QString& prefix);
  void ReadRecord(bool forUpdate);
  QSqlRecord EmptyRecord() const;
  void ApplyUpdate();
  QList<QWidget*> BindableControls() const;
  void TransferControl(QWidget* control, TTransferStep step, TTransferState& state);
  void LoadControl(QWidget* control, const QString& field);
  void StoreControl(QWidget* control, const QString& field);
  QString RecordSide(QWidget* control, const QVariant& value) const;
  QString ControlSide(QWidget* control);
  void FocusPinToggled(bool pressed);

  int FID = 0;
  int FID2 = 0;
  noxBearbeitungsModus FModus = bmReadOnly;
  noxBearbeitungsModus FInitModus = bmNone;
  QString FErrorText;
  QString FTablename;
  QString FContext;
  QString FCaptionBase;
  QHash<QString, QString> FValues;
  QStringList FValueOrder;
  QStringList FUserChangedList;
  QSqlRecord fRecord;
  // the record as the dialog loaded it, which the re-read inside the save replaces in fRecord
  QSqlRecord fLoadedRecord;
  QSqlRecord fEditRecord;
  int fNewID = -1;
  bool fDeferReports = false;
  std::vector<std::function<void()>> fDeferredReports;

  QWidget* fContentPanel = nullptr;
  QLabel* fTitelLabel = nullptr;
  QPushButton* fOKButton = nullptr;
  QPushButton* fCancelButton = nullptr;
  QPushButton* fResetButton = nullptr;
  QToolButton* fFocusControlSpeedButton = nullptr;
};
