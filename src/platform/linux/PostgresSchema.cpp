#include "platform/linux/PostgresSchema.h"

namespace PostgresSchema {

QByteArray migration()
{
    return R"sql(
BEGIN;
SELECT pg_advisory_xact_lock(8462011402);
DO $migrate$
DECLARE
    installed integer := 0;
BEGIN
    -- Roles other than the schema's creator may not create anything in it,
    -- not even "if not exists": look before touching.
    IF to_regclass('verbatix.schema_version') IS NOT NULL THEN
        SELECT coalesce(max(version), 0) INTO installed FROM verbatix.schema_version;
    END IF;
    IF installed >= 2 THEN
        RETURN;
    END IF;
    -- Only the owner may replace the functions; other roles go on with the
    -- version they find, which works, only slower.
    IF installed >= 1 AND NOT coalesce(pg_has_role((SELECT proowner FROM pg_proc
            WHERE oid = to_regprocedure('verbatix.delete_record(text, text)')), 'USAGE'), false) THEN
        RETURN;
    END IF;
    IF installed < 1 THEN
        CREATE SCHEMA IF NOT EXISTS verbatix;
        CREATE TABLE IF NOT EXISTS verbatix.schema_version (version integer NOT NULL);
        CREATE TABLE verbatix.zones (
            owner text NOT NULL DEFAULT current_user,
            name text NOT NULL,
            epoch uuid NOT NULL DEFAULT gen_random_uuid(),
            counter bigint NOT NULL DEFAULT 0,
            PRIMARY KEY (owner, name));
        CREATE TABLE verbatix.records (
            owner text NOT NULL DEFAULT current_user,
            zone text NOT NULL,
            name text NOT NULL,
            record_type text NOT NULL,
            tag uuid NOT NULL,
            change_number bigint NOT NULL,
            deleted boolean NOT NULL DEFAULT false,
            fields bytea,
            PRIMARY KEY (owner, zone, name));
        CREATE INDEX records_by_change ON verbatix.records (owner, zone, change_number);
        CREATE TABLE verbatix.subscriptions (
            owner text NOT NULL DEFAULT current_user,
            id text NOT NULL,
            PRIMARY KEY (owner, id));

        ALTER TABLE verbatix.zones ENABLE ROW LEVEL SECURITY;
        ALTER TABLE verbatix.zones FORCE ROW LEVEL SECURITY;
        CREATE POLICY own_rows ON verbatix.zones USING (owner = current_user) WITH CHECK (owner = current_user);
        ALTER TABLE verbatix.records ENABLE ROW LEVEL SECURITY;
        ALTER TABLE verbatix.records FORCE ROW LEVEL SECURITY;
        CREATE POLICY own_rows ON verbatix.records USING (owner = current_user) WITH CHECK (owner = current_user);
        ALTER TABLE verbatix.subscriptions ENABLE ROW LEVEL SECURITY;
        ALTER TABLE verbatix.subscriptions FORCE ROW LEVEL SECURITY;
        CREATE POLICY own_rows ON verbatix.subscriptions USING (owner = current_user) WITH CHECK (owner = current_user);

        -- Every role may use the tables; the policies keep each to its rows.
        GRANT USAGE ON SCHEMA verbatix TO PUBLIC;
        GRANT SELECT ON verbatix.schema_version TO PUBLIC;
        GRANT SELECT, INSERT, UPDATE ON verbatix.zones, verbatix.records, verbatix.subscriptions TO PUBLIC;

        CREATE FUNCTION verbatix.channel() RETURNS text LANGUAGE sql STABLE
            AS $f$ SELECT 'verbatix_' || md5(current_user) $f$;

        INSERT INTO verbatix.schema_version VALUES (1);
    END IF;
    IF installed < 2 THEN
        -- The zone's row lock, taken first by every write, orders the
        -- writes' commits as their counters: a fetch never sees a change
        -- number while an earlier one is still uncommitted.
        --
        -- Rows are found through the owner held in a variable: compared
        -- with current_user itself (a name, of another collation) the
        -- owner column cannot use an index, and every lookup would walk
        -- the rows of all users.
        CREATE OR REPLACE FUNCTION verbatix.save_record(
            p_zone text, p_name text, p_type text, p_expected uuid, p_fields bytea)
            RETURNS TABLE (out_status text, out_tag uuid, out_type text, out_fields bytea)
            LANGUAGE plpgsql AS $f$
        DECLARE
            me text := current_user;
            change_no bigint;
            existing verbatix.records%ROWTYPE;
            fresh uuid := gen_random_uuid();
        BEGIN
            UPDATE verbatix.zones z SET counter = z.counter + 1
                WHERE z.owner = me AND z.name = p_zone RETURNING z.counter INTO change_no;
            IF NOT FOUND THEN
                RETURN QUERY SELECT 'zone'::text, NULL::uuid, NULL::text, NULL::bytea;
                RETURN;
            END IF;
            -- The upsert meets an existing record through the primary key
            -- itself. A lookup of its own may be planned on the change index
            -- while the table is young, and then walks the whole zone.
            INSERT INTO verbatix.records AS r (zone, name, record_type, tag, change_number, deleted, fields)
                VALUES (p_zone, p_name, p_type, fresh, change_no, false, p_fields)
                ON CONFLICT (owner, zone, name) DO UPDATE SET record_type = EXCLUDED.record_type,
                    tag = EXCLUDED.tag, change_number = EXCLUDED.change_number, deleted = false,
                    fields = EXCLUDED.fields
                WHERE r.deleted OR r.tag = p_expected;
            IF NOT FOUND THEN
                SELECT * INTO existing FROM verbatix.records r
                    WHERE r.owner = me AND r.zone = p_zone AND r.name = p_name;
                RETURN QUERY SELECT 'conflict'::text, existing.tag, existing.record_type, existing.fields;
                RETURN;
            END IF;
            PERFORM pg_notify(verbatix.channel(), '');
            RETURN QUERY SELECT 'saved'::text, fresh, p_type, NULL::bytea;
        END $f$;

        CREATE OR REPLACE FUNCTION verbatix.delete_record(p_zone text, p_name text) RETURNS text
            LANGUAGE plpgsql AS $f$
        DECLARE
            me text := current_user;
            change_no bigint;
        BEGIN
            UPDATE verbatix.zones z SET counter = z.counter + 1
                WHERE z.owner = me AND z.name = p_zone RETURNING z.counter INTO change_no;
            IF NOT FOUND THEN
                RETURN 'zone';
            END IF;
            UPDATE verbatix.records r SET deleted = true, fields = NULL, tag = gen_random_uuid(),
                    change_number = change_no
                WHERE r.owner = me AND r.zone = p_zone AND r.name = p_name AND NOT r.deleted;
            IF NOT FOUND THEN
                RETURN 'missing';
            END IF;
            PERFORM pg_notify(verbatix.channel(), '');
            RETURN 'deleted';
        END $f$;

        INSERT INTO verbatix.schema_version VALUES (2);
    END IF;
END
$migrate$;
COMMIT;
)sql";
}

QByteArray saveZone()
{
    return "INSERT INTO verbatix.zones (name) VALUES ($1) ON CONFLICT DO NOTHING";
}

QByteArray saveSubscription()
{
    return "INSERT INTO verbatix.subscriptions (id) VALUES ($1) ON CONFLICT DO NOTHING";
}

QByteArray saveRecords()
{
    // One transaction for the batch; each record is still judged on its own
    // by the save function, in the order given (the lateral call runs once
    // per array position, in order).
    return R"sql(
SELECT s.out_status, s.out_tag, s.out_type, encode(s.out_fields, 'hex')
FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::bytea[])
    WITH ORDINALITY AS r(zone, name, record_type, expected, fields, position)
CROSS JOIN LATERAL verbatix.save_record(r.zone, r.name, r.record_type, r.expected::uuid, r.fields) s
ORDER BY r.position
)sql";
}

QByteArray deleteRecord()
{
    return "SELECT verbatix.delete_record($1, $2)";
}

QByteArray fetchChanges()
{
    return R"sql(
SELECT z.epoch, z.counter, r.name, r.record_type, r.tag, r.deleted, encode(r.fields, 'hex')
FROM verbatix.zones z
LEFT JOIN verbatix.records r ON r.owner = z.owner AND r.zone = z.name AND r.change_number > $2::bigint
    AND (NOT r.deleted OR $2::bigint >= 0)
WHERE z.owner = current_user AND z.name = $1
ORDER BY r.change_number
)sql";
}

QByteArray channel()
{
    return "SELECT verbatix.channel()";
}

} // namespace PostgresSchema
