// The engine's mails: sending one MailObject through the engine's sender
// (SendEngineMail), and the event mails of mail responses, sent at once or
// collected per response into one mail that the cycle sends after its scan
// (SendEventMail).
//
// A mail that names its own server goes there with its own login; any other
// goes to SMTP_Server and SMTP_Port with SMTP_Login. The sender files every
// mail it tried in the mail log folders, so a mail the server did not take
// waits in "Queue" for the queue pass (mail_queue.h).
//
// Service thread only; the pending list has no lock.
#pragma once

#include <memory>
#include <string>

#include "engine/core/mail_object.h"

namespace qv {

class ScanningEngine;

// Sends the mail: chooses server, port and login as above, fills an empty
// sender address with SMTP_Sender and an empty subject with "[" +
// SMTP_FromName + "] Response message", and answers SMTP_Sender::SendMail's
// result.
int SendEngineMail(ScanningEngine& engine, const MailObject& mail);

// Takes ownership of `mail` (may be null). While SMTP_SendSingle is set, a
// mail with a group key joins the pending mail of its group (11) or starts
// one (10). Any other mail is sent at once (1). A null mail sends every
// pending mail in list order and answers minus the number that failed (0
// when all went out, also for an empty list).
int SendEventMail(ScanningEngine& engine, std::unique_ptr<MailObject> mail, const std::string& leadText = {});

}  // namespace qv
