#pragma once

#include <QByteArray>
#include <QList>

// Statements (for a superuser) that turn the sync schema back into its
// third version as that version left it: tables open to every role under row
// security, functions running with the caller's rights, no functions for the
// zone, the subscription and the fetch. Machines of that time used the
// tables directly.
inline QList<QByteArray> postgresSchemaVersionThree()
{
    QList<QByteArray> statements {"DELETE FROM verbatix.schema_version WHERE version > 3",
        "DROP FUNCTION verbatix.save_zone(text), verbatix.save_subscription(text), "
        "verbatix.fetch_changes(text, bigint)",
        "ALTER FUNCTION verbatix.channel() SECURITY INVOKER",
        "ALTER FUNCTION verbatix.save_record(text, text, text, uuid, bytea) SECURITY INVOKER",
        "ALTER FUNCTION verbatix.delete_record(text, text) SECURITY INVOKER",
        "GRANT SELECT, INSERT, UPDATE ON verbatix.zones, verbatix.records, verbatix.subscriptions TO PUBLIC",
        "GRANT SELECT, INSERT ON verbatix.channels TO PUBLIC"};
    for (const QByteArray table : {"zones", "records", "subscriptions", "channels"}) {
        statements << "ALTER POLICY own_rows ON verbatix." + table
                + " USING (owner = current_user) WITH CHECK (owner = current_user)"
                   << "ALTER TABLE verbatix." + table + " ALTER COLUMN owner SET DEFAULT current_user";
    }
    return statements;
}
