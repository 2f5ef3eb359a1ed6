#pragma once
// The info panels of the current engagement's film: its box-office figures against those of its
// cinema and town, the copies of its film in circulation in its play week, and the e-delivery
// depots of a film, a cinema or an engagement. They read the database with queries of their own.

#include "shell/PostItFormularUnit.h"

#include <QtCore/QDate>

#include <array>
#include <memory>

namespace Ui {
class BoxofficePostIt;
class KopienPostIt;
class FilmlagerPostIt;
} // namespace Ui

// "Boxoffice - Statistik": the reported figures of the film in the cinema and in its town, and
// those of the engagement.
class TBoxofficePostIt : public TFormularPostIt
{
  Q_OBJECT

public:
  using TPostIt::SetKey;
  explicit TBoxofficePostIt(QWidget* owner = nullptr);
  ~TBoxofficePostIt() override;

  // Engagement, cinema and film: a changed key binds the panel to it and marks it.
  void SetKey(TPostItKey key, int value) override;
  // Only while visible: the figures of cinema and town only for a cinema and a film; the cinema's
  // figures are hidden when it reported none.
  void ForceResync() override;

  int EinsatzID() const { return fEinsatzID; }
  int TheaterID() const { return fTheaterID; }
  int FilmID() const { return fFilmID; }

private:
  void ShowTheater(bool shown) const;
  void Clear() const;

  std::unique_ptr<Ui::BoxofficePostIt> fUi;
  int fEinsatzID = 0;
  int fTheaterID = 0;
  int fFilmID = 0;
};

// "Kopien": per version column (German, subtitled, original) the engagements of the film in the play
// week and the copies the film has; the column of the current version in bold.
class TKopienPostIt : public TFormularPostIt
{
  Q_OBJECT

public:
  // The columns, in the order of the panel: "dt.", "OmU", "OV".
  enum TSpalte { Dt = 0, OmU = 1, OV = 2 };

  explicit TKopienPostIt(QWidget* owner = nullptr);
  ~TKopienPostIt() override;

  // The film binds the panel; version and play week rebind it to the current film. A change marks it.
  void SetKey(TPostItKey key, int value) override;
  void SetKey(TPostItKey key, const QDate& value) override;
  // Only while visible and only with a film, a version and a play week; otherwise the panel stays
  // marked and is tried again at the next tick.
  void ForceResync() override;

  // The column of a version: by its language version "OV" the original, "OmU" (and the other
  // subtitled ones, "Om…") the subtitled, everything else the German column.
  static TSpalte SpalteDerFassung(int fassungID);
  TSpalte BoldSpalte() const { return fBoldSpalte; }

private:
  void ShowCounts(const std::array<int, 3>& umlauf, const std::array<int, 3>& vorhanden) const;
  void SetBold(TSpalte spalte);

  std::unique_ptr<Ui::KopienPostIt> fUi;
  int fFilmID = 0;
  int fFassungID = -1;
  QDate fSpielwoche;
  TSpalte fBoldSpalte = Dt;
};

// "e-Delivery": the depots that deliver electronically, by mode: 0 of a film, 1 of a cinema, any
// other (3) of an engagement; the label is struck through when the engagement's series does without.
class TFilmlagerPostIt : public TFormularPostIt
{
  Q_OBJECT

public:
  using TPostIt::SetKey;
  explicit TFilmlagerPostIt(QWidget* owner = nullptr);
  ~TFilmlagerPostIt() override;

  int Modus() const { return fModus; }
  void SetKey(TPostItKey key, int value) override;
  void ForceResync() override;

private:
  std::unique_ptr<Ui::FilmlagerPostIt> fUi;
  int fModus = 0;
};
