// The event step of the scan phase: gathers the cycle's events into the
// model's list, recognises the events that continue one of the previous
// cycle, raises the cycle's notifications (ended events, passed deadlines),
// writes every event to the event logs, mails the collected notifications,
// matches monitor events with the responses of their device or user and
// carries the responses out, and stores the cycle's events record.
//
// Response kinds: 1 mails the event (event_mail.h); 2 writes its line to the
// event logs and to syslog; 3 starts a program in the safe form of
// response_program.h (the start, or the refusal with its reason, is
// logged); 4 writes its line and nothing more: the engine shuts down no
// machine.
//
// Service thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/cycle_stages.h"

namespace qv {

class DynamicData;
class EventObject;
class MonitorObject;
class ResponseObject;
class ScanningEngine;

// What the scan phase hands to the event step besides the model.
struct EventSources {
  // Raises the offline events of devices and users; empty: none.
  std::function<void(ScanningEngine&)> findOfflineEvents;
  // Moves the events of the finished workers into the list; empty: none.
  std::function<void(ScanningEngine&, CycleStages::EventList&)> takeWorkerEvents;
};

// The whole step, called by the scan phase after it announced (2, 700)
// "Processing events"; writes (2, 710) to (2, 760). Answers 1. A failed
// write of the events record is fatal (-2045, -2040).
int ProcessEvents(ScanningEngine& engine, const EventSources& sources = {});

// Gives each monitor event of the cycle the number of cycles right before
// this one in which its monitor failed on the same source (and, for an IP
// range, the same address): the earlier event's count plus one, 0 when the
// last cycle had no such event (the monitor passed). Answers how many events
// continue a run of failures.
int CountConsecutiveFailures(CycleStages::EventList& events, const CycleStages::EventList& earlier);

// True when the event's monitor has now failed more times in a row than its
// allowed failures: only then may a response answer the event.
bool FailedMoreThanAllowed(const MonitorObject& monitor, const EventObject& event);

// Fills the notice lines and the responses' match lists (a monitor event
// only once FailedMoreThanAllowed), appends the events
// that pass the store filter to the events record, and logs the events no
// response took. Answers the number of notices.
int MatchEventsToResponses(ScanningEngine& engine, std::vector<std::string>& noticeLines,
                           std::vector<uint8_t>& eventsRecord);

// Writes the event's line: 1 done, -1 event logging off, -2 no event.
// `line`, when given, receives the line.
int LogEvent(ScanningEngine& engine, const MonitorObject* monitor, EventObject* event, const std::string& sourceName,
             const ResponseObject* response, std::string* line = nullptr);

// Mails the notice lines to SMTP_NoticeRetr; 1 sent, 0 nothing to send,
// negative the sender's failure.
int SendNoticeMail(ScanningEngine& engine, int notices, const std::vector<std::string>& noticeLines);

// Carries the response out for each event of its match list; answers 1.
int ExecuteResponse(ScanningEngine& engine, ResponseObject& response);

// Stores the events record (in place when a locator is kept and it fits,
// else as a new record); 1, or a fatal stop.
int StoreEventsRecord(ScanningEngine& engine, std::vector<uint8_t>& eventsRecord);

}  // namespace qv
