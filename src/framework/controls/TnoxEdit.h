#pragma once
// Typed single-line text field. It knows the kind of value it holds (`DataType`), drops keystrokes
// and pastes that would make a number unreadable, validates its text (mandatory, kind, the
// window's own check), marks invalid input in colour, reports a changed text when it is left and
// colours its background by its read-only state. Numbers are read as a German types them
// ("1.000,50"); an amount field (noxCurrency) takes whole cents only, names the amount it reads in
// its tooltip while the user types and shows it in its own text when he leaves the field.

#include "framework/controls/TnoxCheckedInput.h"
#include "framework/controls/TnoxScriptable.h"

#include <QtGui/QColor>
#include <QtWidgets/QLineEdit>

#include <optional>

class TnoxBetrag;

class TnoxEdit : public QLineEdit, public TnoxScriptable, public TnoxCheckedInput
{
  Q_OBJECT
  Q_PROPERTY(int DataType READ DataTypeValue WRITE SetDataTypeValue)
  Q_PROPERTY(bool Mandatory READ Mandatory WRITE SetMandatory)
  Q_PROPERTY(QString DefaultValue READ DefaultValue WRITE SetDefaultValue)
  Q_PROPERTY(QColor ReadOnlyColor READ ReadOnlyColor WRITE SetReadOnlyColor)
  Q_PROPERTY(QColor ReadWriteColor READ ReadWriteColor WRITE SetReadWriteColor)

public:
  explicit TnoxEdit(QWidget* parent = nullptr);

  noxDataType DataType() const { return fDataType; }
  void SetDataType(noxDataType type);
  bool Mandatory() const { return fMandatory; }
  void SetMandatory(bool value) { fMandatory = value; }
  const QString& DefaultValue() const { return fDefaultValue; }
  void SetDefaultValue(const QString& value) { fDefaultValue = value; }
  // Read: `DefaultValue` when the edit is empty and not mandatory, else the text.
  QString Value() const;
  void SetValue(const QString& value);
  QColor ReadOnlyColor() const { return fReadOnlyColor; }
  void SetReadOnlyColor(const QColor& color);
  QColor ReadWriteColor() const { return fReadWriteColor; }
  void SetReadWriteColor(const QColor& color);
  bool AllowMulti() const { return fAllowMulti; }
  void SetAllowMulti(bool value) { fAllowMulti = value; }

  // The amount an amount field holds; nullopt when it is empty or reads as no amount.
  std::optional<TnoxBetrag> Betrag() const;

  bool Validate(bool highlight) override;
  void Reset();

  // Whether typing the character `inserted` may make `candidate` the text of an edit of this kind.
  static bool AcceptsTyped(noxDataType type, const QString& inserted, const QString& candidate);
  // Whether pasting may make `candidate` the text: numbers only when they read, dates and
  // scrambled texts never, plain texts always.
  static bool AcceptsPasted(noxDataType type, const QString& candidate);

protected:
  QString InputText() const override { return text(); }
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  int DataTypeValue() const { return fDataType; }
  void SetDataTypeValue(int value) { SetDataType(static_cast<noxDataType>(value)); }
  bool IsTyped() const { return fDataType != noxNone; }
  QString CandidateWith(const QString& inserted) const;
  void CopyChecked();
  void PasteChecked();
  void ApplyReadOnlyColor();
  void ShowReading();

  noxDataType fDataType = noxNone;
  bool fMandatory = false;
  QString fDefaultValue;
  QColor fReadOnlyColor;
  QColor fReadWriteColor;
  bool fAllowMulti = false;
};
