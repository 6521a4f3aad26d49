#include "platform/linux/PostgresSchema.h"

namespace PostgresSchema {

QByteArray migration()
{
    // Runs in a session whose search_path is pinned (see PostgresConnection),
    // and every function it installs pins its own: a role may create a
    // schema named after another role, and an unpinned name such as md5()
    // would then run that role's code with the other's rights.
    return R"sql(
BEGIN;
-- Machines that start together on a new server wait here for the one that
-- builds the schema, and the owner's upgrade for the requests under way:
-- longer than a request waits for a lock, still within its time limit.
SET LOCAL lock_timeout = '9s';
DO $migrate$
DECLARE
    installed integer := 0;
BEGIN
    -- Nearly every start finds the schema current: it reads the version
    -- without any lock, so that no other role can hold it up. The table is
    -- looked for in the catalog itself, not by name: a name found missing
    -- stays cached as missing in this session, and the advisory lock below
    -- does not refresh that cache.
    FOR look IN 1..2 LOOP
        IF EXISTS (SELECT FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
                WHERE n.nspname = 'verbatix' AND c.relname = 'schema_version') THEN
            SELECT coalesce(pg_catalog.max(v.version), 0) INTO installed FROM verbatix.schema_version v;
        END IF;
        EXIT WHEN installed > 0 OR look = 2;
        -- Nothing of the schema exists to lock yet: the first machines
        -- to start agree through an advisory lock, and look again.
        PERFORM pg_catalog.pg_advisory_xact_lock(8462011402);
    END LOOP;
    IF installed >= 5 THEN
        RETURN;
    END IF;
    IF installed >= 1 THEN
        -- Only the owner may replace the functions; other roles go on with
        -- the version they find. The owner's lock is one that ordinary
        -- roles, who may only read the table, cannot take or block.
        IF NOT pg_catalog.pg_has_role((SELECT c.relowner FROM pg_catalog.pg_class c
                WHERE c.oid = pg_catalog.to_regclass('verbatix.schema_version')), 'USAGE') THEN
            RETURN;
        END IF;
        LOCK TABLE verbatix.schema_version IN EXCLUSIVE MODE;
        SELECT coalesce(pg_catalog.max(v.version), 0) INTO installed FROM verbatix.schema_version v;
        IF installed >= 5 THEN
            RETURN;
        END IF;
        -- The upgrade changes the tables' rights and policies, which takes
        -- each table whole: all of them first, in one order. A transaction
        -- of a user that holds one of them (until the server's idle timeout
        -- ends it) makes the upgrade give up soon and whole, rather than
        -- queue in front of every machine's requests; the owner's machine
        -- tries again later.
        BEGIN
            PERFORM pg_catalog.set_config('lock_timeout', '1s', true);
            LOCK TABLE verbatix.zones, verbatix.records, verbatix.subscriptions IN ACCESS EXCLUSIVE MODE;
            IF installed >= 3 THEN
                LOCK TABLE verbatix.channels IN ACCESS EXCLUSIVE MODE;
            END IF;
        EXCEPTION WHEN lock_not_available THEN
            RAISE EXCEPTION 'the sync tables are in use' USING ERRCODE = 'object_in_use';
        END;
    END IF;
    IF installed < 1 THEN
        CREATE SCHEMA IF NOT EXISTS verbatix;
        CREATE TABLE IF NOT EXISTS verbatix.schema_version (version integer NOT NULL);
        CREATE TABLE verbatix.zones (
            owner text NOT NULL DEFAULT current_user,
            name text NOT NULL,
            epoch uuid NOT NULL DEFAULT pg_catalog.gen_random_uuid(),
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

        INSERT INTO verbatix.schema_version VALUES (1);
    END IF;
    IF installed < 3 THEN
        -- Each role's notification channel is named by a random token in a
        -- row only that role can read: a name others could work out would
        -- let them listen in on, or ring, every one of its machines.
        CREATE TABLE verbatix.channels (
            owner text NOT NULL DEFAULT current_user PRIMARY KEY,
            token text NOT NULL DEFAULT pg_catalog.replace(pg_catalog.gen_random_uuid()::text, '-', ''));
        ALTER TABLE verbatix.channels ENABLE ROW LEVEL SECURITY;
        ALTER TABLE verbatix.channels FORCE ROW LEVEL SECURITY;
        CREATE POLICY own_rows ON verbatix.channels USING (owner = current_user) WITH CHECK (owner = current_user);
        GRANT SELECT, INSERT ON verbatix.channels TO PUBLIC;

    END IF;
    IF installed < 4 THEN
        -- Ordinary roles get no right on the tables: any right to change one
        -- lets a role lock it (LOCK TABLE … IN ACCESS EXCLUSIVE MODE) and
        -- stall every other role's sync. They reach their rows only through
        -- the functions below, which run with the owner's rights, take no
        -- lock that another role's rows wait on, and act for the role that
        -- logged in (session_user; current_user is the owner inside them).
        REVOKE ALL ON verbatix.zones, verbatix.records, verbatix.subscriptions, verbatix.channels FROM PUBLIC;
        ALTER POLICY own_rows ON verbatix.zones USING (owner = session_user) WITH CHECK (owner = session_user);
        ALTER POLICY own_rows ON verbatix.records USING (owner = session_user) WITH CHECK (owner = session_user);
        ALTER POLICY own_rows ON verbatix.subscriptions
            USING (owner = session_user) WITH CHECK (owner = session_user);
        ALTER POLICY own_rows ON verbatix.channels USING (owner = session_user) WITH CHECK (owner = session_user);
        ALTER TABLE verbatix.zones ALTER COLUMN owner SET DEFAULT session_user;
        ALTER TABLE verbatix.records ALTER COLUMN owner SET DEFAULT session_user;
        ALTER TABLE verbatix.subscriptions ALTER COLUMN owner SET DEFAULT session_user;
        ALTER TABLE verbatix.channels ALTER COLUMN owner SET DEFAULT session_user;
        -- Rows are found through the owner held in a variable: compared
        -- with current_user itself (a name, of another collation) the
        -- owner column cannot use an index.
        CREATE OR REPLACE FUNCTION verbatix.channel() RETURNS text LANGUAGE plpgsql VOLATILE SECURITY DEFINER
            SET search_path = pg_catalog, pg_temp AS $f$
        DECLARE
            me text := session_user;
            found_token text;
        BEGIN
            SELECT c.token INTO found_token FROM verbatix.channels c WHERE c.owner = me;
            IF found_token IS NULL THEN
                INSERT INTO verbatix.channels (owner) VALUES (me) ON CONFLICT DO NOTHING;
                SELECT c.token INTO found_token FROM verbatix.channels c WHERE c.owner = me;
            END IF;
            RETURN 'verbatix_' || found_token;
        END $f$;

        CREATE OR REPLACE FUNCTION verbatix.delete_record(p_zone text, p_name text) RETURNS text
            LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
        DECLARE
            me text := session_user;
            change_no bigint;
        BEGIN
            UPDATE verbatix.zones z SET counter = z.counter + 1
                WHERE z.owner = me AND z.name = p_zone RETURNING z.counter INTO change_no;
            IF NOT FOUND THEN
                RETURN 'zone';
            END IF;
            UPDATE verbatix.records r SET deleted = true, fields = NULL, tag = pg_catalog.gen_random_uuid(),
                    change_number = change_no
                WHERE r.owner = me AND r.zone = p_zone AND r.name = p_name AND NOT r.deleted;
            IF NOT FOUND THEN
                RETURN 'missing';
            END IF;
            PERFORM pg_catalog.pg_notify(verbatix.channel(), '');
            RETURN 'deleted';
        END $f$;

        CREATE OR REPLACE FUNCTION verbatix.save_zone(p_zone text) RETURNS void
            LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
            INSERT INTO verbatix.zones (owner, name) VALUES (session_user, p_zone) ON CONFLICT DO NOTHING;
        $f$;

        CREATE OR REPLACE FUNCTION verbatix.save_subscription(p_id text) RETURNS void
            LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
            INSERT INTO verbatix.subscriptions (owner, id) VALUES (session_user, p_id) ON CONFLICT DO NOTHING;
        $f$;

    END IF;
    IF installed < 5 THEN
        -- Each zone counts the records it holds, tombstones included, so
        -- that a fetch can tell when the server lost some of them (a table
        -- emptied or rows deleted by hand, a partial restore): none is
        -- ever removed through the functions. Null until the role's first
        -- fetch counts them.
        ALTER TABLE verbatix.zones ADD COLUMN IF NOT EXISTS records bigint;

        -- The zone's row lock, taken first by every write, orders the
        -- writes' commits as their counters: a fetch never sees a change
        -- number while an earlier one is still uncommitted.
        CREATE OR REPLACE FUNCTION verbatix.save_record(
            p_zone text, p_name text, p_type text, p_expected uuid, p_fields bytea)
            RETURNS TABLE (out_status text, out_tag uuid, out_type text, out_fields bytea)
            LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
        DECLARE
            me text := session_user;
            change_no bigint;
            is_new boolean;
            existing verbatix.records%ROWTYPE;
            fresh uuid := pg_catalog.gen_random_uuid();
        BEGIN
            UPDATE verbatix.zones z SET counter = z.counter + 1
                WHERE z.owner = me AND z.name = p_zone RETURNING z.counter INTO change_no;
            IF NOT FOUND THEN
                RETURN QUERY SELECT 'zone'::text, NULL::uuid, NULL::text, NULL::bytea;
                RETURN;
            END IF;
            is_new := NOT EXISTS (SELECT FROM verbatix.records r
                WHERE r.owner = me AND r.zone = p_zone AND r.name = p_name);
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
            IF is_new THEN
                UPDATE verbatix.zones z SET records = z.records + 1 WHERE z.owner = me AND z.name = p_zone;
            END IF;
            PERFORM pg_catalog.pg_notify(verbatix.channel(), '');
            RETURN QUERY SELECT 'saved'::text, fresh, p_type, NULL::bytea;
        END $f$;

        -- The zone's epoch and counter on every row, then each record changed
        -- after p_after (-1: every live record) in the order of the changes;
        -- one row of nulls beyond the zone's values when nothing changed.
        -- A zone that holds fewer records than it counted lost some on the
        -- server: it starts a new history (its epoch), which every machine's
        -- next fetch meets as another zone, sending its whole library again;
        -- the role's machines are told at once.
        CREATE OR REPLACE FUNCTION verbatix.fetch_changes(p_zone text, p_after bigint)
            RETURNS TABLE (epoch uuid, counter bigint, change_number bigint, name text, record_type text,
                tag uuid, deleted boolean, fields bytea)
            LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
        DECLARE
            me text := session_user;
            counted bigint;
            held bigint;
        BEGIN
            SELECT z.records INTO counted FROM verbatix.zones z WHERE z.owner = me AND z.name = p_zone;
            IF FOUND THEN
                SELECT pg_catalog.count(*) INTO held FROM verbatix.records r
                    WHERE r.owner = me AND r.zone = p_zone;
                IF counted IS DISTINCT FROM held THEN
                    -- Looked at again behind the writes under way, which
                    -- raise both figures in one transaction.
                    SELECT z.records INTO counted FROM verbatix.zones z
                        WHERE z.owner = me AND z.name = p_zone FOR UPDATE;
                    SELECT pg_catalog.count(*) INTO held FROM verbatix.records r
                        WHERE r.owner = me AND r.zone = p_zone;
                    IF counted IS NULL THEN
                        UPDATE verbatix.zones z SET records = held WHERE z.owner = me AND z.name = p_zone;
                    ELSIF counted <> held THEN
                        UPDATE verbatix.zones z SET records = held, epoch = pg_catalog.gen_random_uuid()
                            WHERE z.owner = me AND z.name = p_zone;
                        PERFORM pg_catalog.pg_notify(verbatix.channel(), '');
                    END IF;
                END IF;
            END IF;
            RETURN QUERY SELECT z.epoch, z.counter, r.change_number, r.name, r.record_type, r.tag, r.deleted,
                    r.fields
                FROM verbatix.zones z
                LEFT JOIN verbatix.records r ON r.owner = z.owner AND r.zone = z.name
                    AND r.change_number > p_after AND (NOT r.deleted OR p_after >= 0)
                WHERE z.owner = me AND z.name = p_zone
                ORDER BY r.change_number;
        END $f$;

        -- An administrator who empties a table tells every role's machines
        -- (all the channels the one emptying it can read) before the rows
        -- go: each runs a cycle at once, which finds out what was lost and
        -- which channel to listen on from then on.
        CREATE OR REPLACE FUNCTION verbatix.announce_emptying() RETURNS trigger LANGUAGE plpgsql
            SET search_path = pg_catalog, pg_temp AS $f$
        BEGIN
            PERFORM pg_catalog.pg_notify('verbatix_' || c.token, '') FROM verbatix.channels c;
            RETURN NULL;
        END $f$;
        CREATE OR REPLACE TRIGGER announce_emptying BEFORE TRUNCATE ON verbatix.records
            FOR EACH STATEMENT EXECUTE FUNCTION verbatix.announce_emptying();
        CREATE OR REPLACE TRIGGER announce_emptying BEFORE TRUNCATE ON verbatix.zones
            FOR EACH STATEMENT EXECUTE FUNCTION verbatix.announce_emptying();
        CREATE OR REPLACE TRIGGER announce_emptying BEFORE TRUNCATE ON verbatix.channels
            FOR EACH STATEMENT EXECUTE FUNCTION verbatix.announce_emptying();
    END IF;
    IF installed >= 1 THEN
        -- Machines running on the older version hear of the new one at
        -- once: each role's channel gets a notice, read past the row
        -- security that would show the owner only its own.
        ALTER TABLE verbatix.channels NO FORCE ROW LEVEL SECURITY;
        PERFORM pg_catalog.pg_notify('verbatix_' || c.token, 'schema') FROM verbatix.channels c;
        ALTER TABLE verbatix.channels FORCE ROW LEVEL SECURITY;
    END IF;

    INSERT INTO verbatix.schema_version SELECT v FROM pg_catalog.generate_series(installed + 1, 5) v
        WHERE v >= 2;
END
$migrate$;
COMMIT;
SELECT pg_catalog.max(v.version) FROM verbatix.schema_version v;
)sql";
}

QByteArray saveZone(int version)
{
    if (version >= functionsOnly)
        return "SELECT verbatix.save_zone($1)";
    return "INSERT INTO verbatix.zones (name) VALUES ($1) ON CONFLICT DO NOTHING";
}

QByteArray saveSubscription(int version)
{
    if (version >= functionsOnly)
        return "SELECT verbatix.save_subscription($1)";
    return "INSERT INTO verbatix.subscriptions (id) VALUES ($1) ON CONFLICT DO NOTHING";
}

QByteArray saveRecords(int)
{
    // One transaction for the batch; each record is still judged on its own
    // by the save function, in the order given (the lateral call runs once
    // per array position, in order).
    return R"sql(
SELECT s.out_status, s.out_tag, s.out_type, pg_catalog.encode(s.out_fields, 'hex')
FROM ROWS FROM (pg_catalog.unnest($1::text[]), pg_catalog.unnest($2::text[]), pg_catalog.unnest($3::text[]),
    pg_catalog.unnest($4::text[]), pg_catalog.unnest($5::bytea[]))
    WITH ORDINALITY AS r(zone, name, record_type, expected, fields, position)
CROSS JOIN LATERAL verbatix.save_record(r.zone, r.name, r.record_type, r.expected::uuid, r.fields) s
ORDER BY r.position
)sql";
}

QByteArray deleteRecord(int)
{
    return "SELECT verbatix.delete_record($1, $2)";
}

QByteArray fetchChanges(int version)
{
    if (version >= fetchNamesChannel)
        return R"sql(
SELECT f.epoch, f.counter, f.name, f.record_type, f.tag, f.deleted, pg_catalog.encode(f.fields, 'hex'), c.name
FROM verbatix.fetch_changes($1, $2::bigint) f CROSS JOIN (SELECT verbatix.channel() AS name) c
ORDER BY f.change_number
)sql";
    if (version >= functionsOnly)
        return R"sql(
SELECT f.epoch, f.counter, f.name, f.record_type, f.tag, f.deleted, pg_catalog.encode(f.fields, 'hex')
FROM verbatix.fetch_changes($1, $2::bigint) f
ORDER BY f.change_number
)sql";
    return R"sql(
SELECT z.epoch, z.counter, r.name, r.record_type, r.tag, r.deleted, pg_catalog.encode(r.fields, 'hex')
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
