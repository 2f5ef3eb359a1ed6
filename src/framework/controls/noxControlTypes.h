#pragma once
// Types shared by the data-bound controls: the value kinds, the related-record dialog kinds and the
// callbacks through which a window takes part in a control's work.
//
// Events are plain std::function members rather than Qt signals because they pass values back by
// reference (a key, a validity, an error text) that the control reads after the call. A control
// calls an event only when it is set.

#include <QtCore/QString>

#include <functional>

class QObject;

// Kind of value an edit holds or a value label shows.
enum noxDataType {
  noxNone = 0,
  noxDate = 1,
  noxDateTime = 2,
  noxFloat = 3,
  noxInteger = 4,
  noxCurrency = 5,
  noxPercent = 6,
  noxEncrypted = 7,
  noxDiscount = 8
};

// Kind of edit dialog that opens a related record from a combo box or a search list.
enum noxDatenForm {
  dfNone = 0,
  dfBetreiber,
  dfAdresse,
  dfKontakt,
  dfBezirk,
  dfFilm,
  dfOrt,
  dfTheater,
  dfKonzern,
  dfBank
};

enum noxKeyType { ktInt = 0, ktString = 1 };

// Level of the cinema network a window serves.
enum noxKonzernFormDisplayMode { kfdmNone = 0, kfdmKonzern = 1, kfdmBetreiber = 2, kfdmTheater = 3, kfdmHaus = 4 };

// Opens the dialog of a related record. `id` is -1 for a new record or the chosen key; the handler
// sets `formReturnVal` to 1 when the dialog was confirmed and leaves the record's key in `id`.
using TnoxNewEvent = std::function<void(QObject* sender, noxDatenForm newForm, int& id, bool newFlag,
                                        const QString& newFormCaption, int& formReturnVal)>;

// A window's own check of one control, called only after the control's built-in checks passed;
// it may change both the validity and the error text.
using TnoxValidateEvent = std::function<void(QObject* sender, bool& isValid, QString& errorText)>;

// A plain notification (leaving a changed control, confirming a choice).
using TnoxNotifyEvent = std::function<void(QObject* sender)>;

// A label that opens its text: a web address or file (auto) or a mail address (mail).
enum TnoxLinkType { noxLinkNone = 0, noxLinkAuto = 1, noxLinkMail = 2 };
