#pragma once
// Replaces the message routines of the framework's windows for one test: messages, database errors
// and questions are recorded instead of shown; questions are answered from a queue (No, or Cancel
// for the three-way questions and the text questions, when empty).

#include "framework/forms/noxAskDefaultNo.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QStringList>

#include <deque>

class TFormServicesRecorder
{
public:
  TFormServicesRecorder()
  {
    TnoxFormServices& services = noxFormServices();
    services.ShowMessage = [this](const QString& text) { Messages.append(text); };
    services.ShowWarning = [this](const QString& text, const QString& title) {
      Warnings.append(title + QStringLiteral(": ") + text);
    };
    services.ShowDatabaseError = [this](const QString& prefix, const std::exception& error) {
      const auto* nox = dynamic_cast<const ENoxError*>(&error);
      Errors.append(prefix + (nox ? nox->Message() : QString::fromLocal8Bit(error.what())));
    };
    services.AskYesNo = [this](const QString& text, const QString& title) {
      Questions.append(title + QStringLiteral(": ") + text);
      if (Answers.empty())
        return false;
      const bool answer = Answers.front();
      Answers.pop_front();
      return answer;
    };
    // the questions whose default is No are recorded and answered as the others
    AskYesNoDefaultNoService() = [this](const QString& text, const QString& title, bool) {
      DefaultNo.append(text);
      return noxFormServices().AskYesNo(text, title);
    };
    services.AskYesNoCancel = [this](const QString& text, const QString& title) {
      Questions.append(title + QStringLiteral(": ") + text);
      if (YesNoCancelAnswers.empty())
        return TnoxAntwort::Abbrechen;
      const TnoxAntwort answer = YesNoCancelAnswers.front();
      YesNoCancelAnswers.pop_front();
      return answer;
    };
    services.AskText = [this](const QString& text, const QString& title, const QString&) {
      Questions.append(title + QStringLiteral(": ") + text);
      if (TextAnswers.empty())
        return QString();
      const QString answer = TextAnswers.front();
      TextAnswers.pop_front();
      return answer;
    };
  }
  ~TFormServicesRecorder()
  {
    ResetFormServices();
    AskYesNoDefaultNoService() = nullptr;
  }
  TFormServicesRecorder(const TFormServicesRecorder&) = delete;
  TFormServicesRecorder& operator=(const TFormServicesRecorder&) = delete;

  QStringList Messages;
  QStringList Errors;
  QStringList Warnings; // "<title>: <text>"
  QStringList Questions;
  // The texts of the questions among them whose default button is No.
  QStringList DefaultNo;
  std::deque<bool> Answers;
  std::deque<TnoxAntwort> YesNoCancelAnswers;
  std::deque<QString> TextAnswers;
};
