#pragma once
// The context message dialogs: a fixed set of questions and notices of the engagement, dispatch
// and contact work, each built once for the whole run and remembering its answers per item.

#include <QtCore/QString>

#include <memory>

class TnoxBasisMsgDialogForm;

enum class TnoxMessageDialogContext {
  TerminLizenz = 0,
  EinsatzSerieFassung = 1,
  EinsatzSerieNotiz = 2,
  EinsatzSerieEDelivery = 3,
  VersandListeGedruckt = 4,
  KontaktGemerkt = 5,
  AutoProlongation = 6,
};

// The texts of one context and the dialog built from them; the item owns its dialog.
class TnoxMessageDialogItem
{
public:
  TnoxMessageDialogItem();
  ~TnoxMessageDialogItem();
  TnoxMessageDialogItem(const TnoxMessageDialogItem&) = delete;
  TnoxMessageDialogItem& operator=(const TnoxMessageDialogItem&) = delete;

  // Builds the dialog (without owner) from the texts; the No button shows only when it has a caption.
  void CreateForm();
  TnoxBasisMsgDialogForm* Form() const { return fForm.get(); }

  QString Caption;
  QString HTMLText;
  QString CheckCaption;
  QString YesButtonCaption;
  QString NoButtonCaption;

private:
  std::unique_ptr<TnoxBasisMsgDialogForm> fForm;
};

// The dialog of a context, built with all others on first use and kept until the application
// ends; none when the context has no dialog.
TnoxBasisMsgDialogForm* MessageDialogForm(TnoxMessageDialogContext context);
TnoxBasisMsgDialogForm* MessageDialogForm(int context);
