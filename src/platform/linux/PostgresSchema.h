#pragma once

#include <QByteArray>

// The sync database's tables and the statements the application runs on
// them. Everything lives in the schema "verbatix":
// - zones (owner, name, epoch, counter, records): the counter is raised by
//   every write in the same transaction; the epoch starts a zone's history;
//   records counts the zone's rows, so that a lost one is noticed;
// - records (owner, zone, name, record_type, tag, change_number, deleted,
//   fields): deletions stay as tombstones so that fetches can report them;
// - subscriptions (owner, id).
// Row-level security, enabled and forced on every table, keeps each database
// role to the rows it owns. From version 4 on, ordinary roles have no right
// on the tables at all (a right to write one is a right to lock it): every
// read and write goes through functions that run with the schema owner's
// rights for the role that logged in.
namespace PostgresSchema {

// The first version whose tables are reached only through functions; the
// statements below take the version the server has.
inline constexpr int functionsOnly = 4;
// The first version whose zones count their records (a fetch renews the
// epoch of a zone that lost some) and whose fetch names the role's channel.
inline constexpr int fetchNamesChannel = 5;

// Brings the schema to the current version; a no-op when it is there. Runs
// under an advisory lock, so that several machines starting at once migrate
// it exactly once. Only the schema's owner replaces an older version; other
// roles use it as they find it. Gives one row: the version in place. An
// upgrade that finds a table in use by another session changes nothing and
// fails with upgradeHeldUp as its SQLSTATE.
QByteArray migration();
inline constexpr auto upgradeHeldUp = "55006";

// Each statement's text for the server's version (some are the same for all).
// Parameters: zone. Gives nothing.
QByteArray saveZone(int version);
// Parameters: subscription id.
QByteArray saveSubscription(int version);
// Parameters: arrays of equal length of zones, names, types, expected tags
// (null for a new record) and fields. Gives one row per record, in their
// order: status ("saved", "conflict", "zone"), tag, the server's type and
// fields on conflict.
QByteArray saveRecords(int version);
// Parameters: zone, name. Gives one row: "deleted", "missing" or "zone".
QByteArray deleteRecord(int version);
// Parameters: zone, the counter to fetch after (-1 without a token: then
// deletions are left out, as there is nothing to delete). Gives the zone's epoch and
// counter on every row, then each record changed after that counter (name,
// type, tag, deleted, fields) in the order of the changes, and from
// fetchNamesChannel on the role's channel; one row of nulls beyond the
// zone's values when nothing changed, no row without the zone.
QByteArray fetchChanges(int version);
// Gives the notification channel of the current role.
QByteArray channel();

} // namespace PostgresSchema
