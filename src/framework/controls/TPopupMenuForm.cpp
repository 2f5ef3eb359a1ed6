/*
 * Builds the popup menus of the main windows and shows the set that fits the window which called
 * the form. The constructor creates every menu of the static table once as a hidden child, and
 * from then on menus are found by object name. PrepareMenus looks up the calling form's object
 * name, and ChooseTiles puts the matching menus into the group. The names in the two tables must
 * therefore agree with each other and with the object names of the calling forms.
 */
#include "framework/controls/TPopupMenuForm.h"

#include "framework/controls/TnoxPopupMenu.h"
#include "framework/controls/TnoxPopupMenuGroup.h"
#include "framework/controls/TnoxPopupMenuItem.h"

namespace {

// A header with the commands below it. The list refers to its strings without owning them, so
// sections belong in the static table of Tiles.
struct TSection
{
  const char* Header;
  std::initializer_list<const char*> Entries;
};

// Name becomes the menu's object name, by which Menu finds it again.
struct TTile
{
  const char* Name;
  std::initializer_list<TSection> Sections;
};

// The tiles and their lines. The windows named in the first column of ChooseTiles bind the
// commands to their actions.
const std::initializer_list<TTile>& Tiles()
{
  // Headers and commands are created in the order given here. Captions are not unique:
  // "Bearbeiten" occurs in several sections and "Ausführen" twice in one, so a caption alone does
  // not identify a command.
  static const std::initializer_list<TTile> tiles = {
      {"EinsatzPopupMenu",
       {{"Einsatz", {"Storno aufheben", "Neuaufnahme", "Bearbeiten", "Prolongation", "Stornieren", "Suche"}},
        {"Filter", {"Filter"}},
        {"Abrechnung", {"Bearbeiten"}}}},
      {"Einsatz2PopupMenu",
       {{"Verrechnung", {"Neu", "Bearbeiten", "Ausbuchen"}},
        {"Druck", {"Drucken", "Sonderdruck"}},
        {"Zahlung", {"Neu", "Bearbeiten", "Ausgleich"}},
        {"Zahlungseing.", {"Z.E. bearbeiten", "Ausgleich"}}}},
      {"Einsatz3PopupMenu", {{"Pöstlis", {"Pöstlis an/aus"}}}},
      {"FilmPopupMenu", {{"Filter", {"Filter-Auswahl"}}, {"Film", {"Neuaufnahme", "Bearbeiten", "Löschen"}}}},
      {"Film2PopupMenu", {{"Lizenzabr.", {"Ausführen", "Bearbeiten"}}}},
      {"OrtPopupMenu", {{"Filter", {"Filter-Auswahl"}}, {"Ort", {"Neuaufnahme", "Bearbeiten", "Löschen"}}}},
      {"KonzernPopupMenu",
       {{"Filter", {"Filter-Auswahl"}},
        {"Konzern", {"Neuaufnahme", "Bearbeiten", "Löschen", "Ohne Einschr.", "Ausw. aufheben"}}}},
      {"BoxofficePopupMenu",
       {{"Filter", {"Filter"}}, {"Boxoffice", {"Bearbeitung", "Prolongation", "Massen-Prol.", "Stornieren"}}}},
      {"Boxoffice2PopupMenu", {{"Drucken", {"Drucken"}}, {"EDI", {"Starten"}}}},
      {"StammdatenPopupMenu", {{"Stammdaten", {"Neuaufnahme", "Bearbeiten", "Löschen"}}}},
      {"ZahlungseingangPopupMenu",
       {{"Filter", {"Filter-Auswahl", "TB-Nr"}}, {"Zahlungseing.", {"Neuaufnahme", "Bearbeiten", "Stornieren"}}}},
      {"FibuPopupMenu",
       {{"Filter", {"TB-Nr", "Filter-Auswahl", "Ausw. aufheben"}},
        {"Übertrag", {"Ausführen", "Drucken", "Ausführen"}}}},
      {"RADOPopupMenu",
       {{"Export", {"Filter-Auswahl"}},
        {"RADO", {"Neuaufnahme", "Bearbeiten", "Klonen", "Verschieben", "Einfügen", "Löschen"}}}},
      {"OrdnerPopupMenu", {{"Ordner", {"Neuaufnahme", "Bearbeiten", "Löschen"}}}},
      {"ModulPopupMenu",
       {{"Modul",
         {"Theater", "Einsätze", "Filme", "Orte", "Konzerne", "Betreiber", "Boxoffice", "Stammdaten", "Dispobuch",
          "Buchhaltung", "Zahlungseingang", "Reklameversand", "Kontakt", "KDM", "RADO", "e-Transfer"}}}},
  };
  return tiles;
}

// An empty caption leaves the group's caption as it is; positions without a tile are cleared.
struct TCaller
{
  const char* FormName;
  const char* Caption;
  QStringList Tiles; // top left, top right, bottom right
};

} // namespace

TPopupMenuForm::TPopupMenuForm(QWidget* parent) : TnoxBasisPopupForm(parent)
{
  setObjectName(QStringLiteral("PopupMenuForm"));
  CreateTiles();
}

void TPopupMenuForm::CreateTiles()
{
  for (const TTile& tile : Tiles()) {
    auto* menu = new TnoxPopupMenu(this);
    // Has to be set before the headers are added, because the test for the Konzern header reads
    // it.
    menu->setObjectName(QString::fromUtf8(tile.Name));
    for (const TSection& section : tile.Sections) {
      TnoxPopupMenuItem* header = menu->AddHeader(QString::fromUtf8(section.Header));
      // The pointer is remembered because ApplyKonzernMode changes this caption, after which the
      // header could no longer be found by its text.
      if (menu->objectName() == QLatin1String("KonzernPopupMenu") && header->Caption() == QLatin1String("Konzern"))
        fKonzernHeaderMenu = header;
      for (const char* entry : section.Entries)
        menu->AddCommand(QString::fromUtf8(entry));
    }
    // Parked just beyond the right edge and hidden until ChooseTiles hands it to the group.
    menu->move(width(), 0);
    menu->hide();
  }
}

TnoxPopupMenu* TPopupMenuForm::Menu(const QString& name) const
{
  // Only direct children of the form are searched. An unknown name gives nullptr, which
  // ChooseTiles passes on as no menu.
  return findChild<TnoxPopupMenu*>(name, Qt::FindDirectChildrenOnly);
}

void TPopupMenuForm::ChooseTiles(const QString& caption, const QStringList& tiles)
{
  TnoxPopupMenuGroup* group = PopupMenuGroup();
  if (!caption.isEmpty())
    group->SetCaption(caption);
  // BottomLeft is left out because PrepareMenus fills it with the module menu.
  const TnoxPopupMenuGroup::TPosition positions[] = {TnoxPopupMenuGroup::TopLeft, TnoxPopupMenuGroup::TopRight,
                                                     TnoxPopupMenuGroup::BottomRight};
  // Every position is set, so no tile of the previous caller remains. For the two tiles of
  // FilmForm, TopLeft and TopRight get menus and BottomRight gets nullptr.
  for (int i = 0; i < 3; ++i)
    group->SetMenu(positions[i], i < tiles.size() ? Menu(tiles.at(i)) : nullptr);
}

void TPopupMenuForm::ApplyKonzernMode()
{
  struct TModeTexts
  {
    noxKonzernFormDisplayMode Mode;
    const char* Caption;
    const char* Header;
  };
  // The plain Konzern mode needs its row too, since the header keeps the text of the mode shown
  // before. For kfdmHaus the group reads "Häuser" and the header "Haus"; a mode not listed changes
  // neither.
  static const TModeTexts texts[] = {{kfdmKonzern, "Konzerne", "Konzern"},
                                     {kfdmBetreiber, "Betreiber", "Betreiber"},
                                     {kfdmTheater, "Theater", "Theater"},
                                     {kfdmHaus, "Häuser", "Haus"}};
  for (const TModeTexts& text : texts)
    if (text.Mode == fKonzernDisplayMode) {
      PopupMenuGroup()->SetCaption(QString::fromUtf8(text.Caption));
      // Relies on CreateTiles having found the header, so renaming that tile or section in Tiles
      // means changing the test there as well.
      fKonzernHeaderMenu->SetCaption(QString::fromUtf8(text.Header));
    }
}

void TPopupMenuForm::PrepareMenus()
{
  // Without a calling form the group keeps what it showed last.
  if (!fCallingForm)
    return;
  // KonzernForm has no caption here because ApplyKonzernMode supplies it from the display mode.
  static const TCaller callers[] = {
      {"EinsatzForm", "Einsätze", {"EinsatzPopupMenu", "Einsatz2PopupMenu", "Einsatz3PopupMenu"}},
      {"FilmForm", "Filme", {"FilmPopupMenu", "Film2PopupMenu"}},
      {"OrtForm", "Orte", {"OrtPopupMenu"}},
      {"KonzernForm", "", {"KonzernPopupMenu"}},
      {"BoxofficeForm", "Boxoffice", {"BoxofficePopupMenu", "Boxoffice2PopupMenu"}},
      {"StammdatenDisplayForm", "Stammdaten", {"StammdatenPopupMenu"}},
      {"FibuForm", "Buchhaltung", {"FibuPopupMenu"}},
      {"ZahlungseingangDisplayForm", "Zahlungseingang", {"ZahlungseingangPopupMenu"}},
      {"RADOForm", "RADO", {"RADOPopupMenu"}},
  };
  const QString name = fCallingForm->objectName();
  // Clears the three positions first, so a form not in the table is left with the module menu
  // alone; the caption stays.
  ChooseTiles(QString(), {});
  for (const TCaller& caller : callers)
    if (name == QLatin1String(caller.FormName)) {
      ChooseTiles(QString::fromUtf8(caller.Caption), caller.Tiles);
      if (name == QLatin1String("KonzernForm"))
        ApplyKonzernMode();
    }
  PopupMenuGroup()->SetMenu(TnoxPopupMenuGroup::BottomLeft, Menu(QStringLiteral("ModulPopupMenu")));
}
