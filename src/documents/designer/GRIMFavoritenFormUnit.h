#pragma once
// "Favoriten": the small tool window beside the main window. Its page "RADO" lists the user's
// favourite definitions (a double click runs one), its page "Filter" the ten saved filters of the
// active list window with their keys (a double click applies one, as the window's Ctrl+digit does).
// "Löschen" removes the chosen favourite, or empties the chosen saved filter.
//
// The favourites are kept per database in the settings, Favoriten/<database>/RADO, as the ids in
// list order each followed by "," and a final "0" ("12,7,0"; none: "0"). They are read when the
// window is made and written whenever it is closed; its position and whether it was visible
// (Forms/RADOFavoritenForm_Show) are written only while the session saves window data. The main
// window makes the one window after login and closes it at the end; closing by the user only hides
// it.

#include <QtCore/QList>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace Ui {
class GRIMFavoritenForm;
}

class TGRIMFavoritenForm : public QDialog
{
  Q_OBJECT

public:
  explicit TGRIMFavoritenForm(QWidget* parent = nullptr);
  ~TGRIMFavoritenForm() override;

  // The stored text of the ids and the ids of a stored text (anything but whole numbers above 0 is
  // left out, so a damaged setting reaches no statement).
  static QString FavoritenText(const QList<int>& ids);
  static QList<int> FavoritenIDs(const QString& text);
  // The settings key of the session's database.
  static QString FavoritenSchluessel();

  // Adds the definition unless it is listed already; a definition that does not exist is not added.
  void Add(int RADOQueryID);
  // The ids in list order.
  QList<int> IDs() const;
  // Whether the window was visible when it was last closed (no value stored: false).
  bool SollSichtbarSein() const { return fSichtbar; }

  // A double click on the RADO page: runs the chosen definition as its filter dialog completes it.
  void Ausfuehren();
  // A double click on the Filter page: applies the saved filter of row `row` (0 to 9).
  void FilterAnwenden(int row);
  void LoeschenButtonClick();
  void HilfeButtonClick();

  Ui::GRIMFavoritenForm& Form() const { return *fUi; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void Laden();

  std::unique_ptr<Ui::GRIMFavoritenForm> fUi;
  bool fSichtbar = false;
};

// The session's favourites window, made and shown by the program when it is asked for (the
// definition browser's "Hinzufügen"); empty until the program sets it.
std::function<TGRIMFavoritenForm*()>& GRIMFavoritenFenster();
