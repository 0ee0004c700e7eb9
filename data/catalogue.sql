-- The picture catalogue: an empty catalogue with the repository storage row.
-- Create one with:  sqlite3 catalogue.db < catalogue.sql
--
-- Declared types decide how SQLite 3 compares values, so they follow what the program writes:
-- ids, integers, codes (DBCodes of options, countries and languages), dates (YYYYMMDD) and
-- times (HHMMSS) are INTEGER; reals REAL; texts and flags ("Y"/"N") TEXT. The program quotes
-- every argument, and the INTEGER and REAL columns turn the quoted digits back into numbers,
-- so that "width > '800'" and "statusLabel = 1" compare as numbers.
-- Every id column is the table's INTEGER PRIMARY KEY: inserts pass NULL and take the row id.
-- No column holds NULL; the defaults only serve rows written by hand.

BEGIN TRANSACTION;

CREATE TABLE QNAuthor (
    authorId      INTEGER PRIMARY KEY,
    title         TEXT    NOT NULL DEFAULT '',
    name          TEXT    NOT NULL DEFAULT '',
    email         TEXT    NOT NULL DEFAULT '',
    url           TEXT    NOT NULL DEFAULT '',
    phone         TEXT    NOT NULL DEFAULT '',
    street1       TEXT    NOT NULL DEFAULT '',
    street2       TEXT    NOT NULL DEFAULT '',
    postcode      TEXT    NOT NULL DEFAULT '',
    city          TEXT    NOT NULL DEFAULT '',
    state         TEXT    NOT NULL DEFAULT '',
    countryLabel  INTEGER NOT NULL DEFAULT 0,
    languageLabel INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE QNAuthorImageLink (
    authorId INTEGER NOT NULL,
    imageId  INTEGER NOT NULL
);

CREATE TABLE QNCompany (
    companyId     INTEGER PRIMARY KEY,
    name          TEXT    NOT NULL DEFAULT '',
    contactName   TEXT    NOT NULL DEFAULT '',
    contactEmail  TEXT    NOT NULL DEFAULT '',
    contactPhone  TEXT    NOT NULL DEFAULT '',
    url           TEXT    NOT NULL DEFAULT '',
    street1       TEXT    NOT NULL DEFAULT '',
    street2       TEXT    NOT NULL DEFAULT '',
    postcode      TEXT    NOT NULL DEFAULT '',
    city          TEXT    NOT NULL DEFAULT '',
    state         TEXT    NOT NULL DEFAULT '',
    countryLabel  INTEGER NOT NULL DEFAULT 0,
    languageLabel INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE QNCompanyImageLink (
    companyId INTEGER NOT NULL,
    imageId   INTEGER NOT NULL
);

CREATE TABLE QNGroup (
    groupId     INTEGER PRIMARY KEY,
    name        TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT ''
);

CREATE TABLE QNGroupImageLink (
    groupId INTEGER NOT NULL,
    imageId INTEGER NOT NULL
);

CREATE TABLE QNImage (
    imageId              INTEGER PRIMARY KEY,
    formatId             INTEGER NOT NULL DEFAULT 0,
    camera               TEXT    NOT NULL DEFAULT '',
    scanner              TEXT    NOT NULL DEFAULT '',
    program              TEXT    NOT NULL DEFAULT '',
    overspillFileName    TEXT    NOT NULL DEFAULT '',
    priorFileName        TEXT    NOT NULL DEFAULT '',
    sourceLabel          INTEGER NOT NULL DEFAULT 0,
    width                INTEGER NOT NULL DEFAULT 0,
    height               INTEGER NOT NULL DEFAULT 0,
    priorMediumLabel     INTEGER NOT NULL DEFAULT 0,
    priorSizeLabel       INTEGER NOT NULL DEFAULT 0,
    colorDepthLabel      INTEGER NOT NULL DEFAULT 0,
    colorSpaceLabel      INTEGER NOT NULL DEFAULT 0,
    seasonLabel          INTEGER NOT NULL DEFAULT 0,
    lightLabel           INTEGER NOT NULL DEFAULT 0,
    colorLabel           INTEGER NOT NULL DEFAULT 0,
    textureLabel         INTEGER NOT NULL DEFAULT 0,
    statusLabel          INTEGER NOT NULL DEFAULT 0,
    creationCountryLabel INTEGER NOT NULL DEFAULT 0,
    creationDate         INTEGER NOT NULL DEFAULT 99999999,
    creationTime         INTEGER NOT NULL DEFAULT 999999,
    importDate           INTEGER NOT NULL DEFAULT 99999999,
    importTime           INTEGER NOT NULL DEFAULT 999999,
    modifiedDate         INTEGER NOT NULL DEFAULT 99999999,
    modifiedTime         INTEGER NOT NULL DEFAULT 999999,
    latitude             REAL    NOT NULL DEFAULT 0,
    longitude            REAL    NOT NULL DEFAULT 0,
    altitude             REAL    NOT NULL DEFAULT 0,
    direction            REAL    NOT NULL DEFAULT 0,
    incline              REAL    NOT NULL DEFAULT 0,
    storageId            INTEGER NOT NULL DEFAULT 1,
    preview              TEXT    NOT NULL DEFAULT 'N',
    cataloguingComplete  TEXT    NOT NULL DEFAULT 'N',
    fileSize             INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE QNStorage (
    storageId     INTEGER PRIMARY KEY,
    volumeName    TEXT NOT NULL DEFAULT '',
    path          TEXT NOT NULL DEFAULT '',
    fixedMedia    TEXT NOT NULL DEFAULT 'N',
    writableMedia TEXT NOT NULL DEFAULT 'Y'
);

CREATE TABLE QNElement (
    elementId INTEGER PRIMARY KEY,
    imageId   INTEGER NOT NULL,
    shapeId   INTEGER NOT NULL DEFAULT -1,
    type      INTEGER NOT NULL
);

CREATE TABLE QNCommentElement (
    elementId     INTEGER NOT NULL,
    languageLabel INTEGER NOT NULL DEFAULT 0,
    commentText   TEXT    NOT NULL DEFAULT ''
);

CREATE TABLE QNEventElement (
    elementId     INTEGER NOT NULL,
    languageLabel INTEGER NOT NULL DEFAULT 0,
    seen          TEXT    NOT NULL DEFAULT '',
    unseen        TEXT    NOT NULL DEFAULT ''
);

CREATE TABLE QNLocationElement (
    elementId     INTEGER NOT NULL,
    languageLabel INTEGER NOT NULL DEFAULT 0,
    seen          TEXT    NOT NULL DEFAULT '',
    unseen        TEXT    NOT NULL DEFAULT ''
);

CREATE TABLE QNOtherElement (
    elementId     INTEGER NOT NULL,
    languageLabel INTEGER NOT NULL DEFAULT 0,
    seen          TEXT    NOT NULL DEFAULT '',
    unseen        TEXT    NOT NULL DEFAULT ''
);

CREATE TABLE QNPersonElement (
    elementId     INTEGER NOT NULL,
    languageLabel INTEGER NOT NULL DEFAULT 0,
    title         TEXT    NOT NULL DEFAULT '',
    name          TEXT    NOT NULL DEFAULT '',
    seen          TEXT    NOT NULL DEFAULT '',
    unseen        TEXT    NOT NULL DEFAULT ''
);

CREATE TABLE QNLimit (
    limitId     INTEGER PRIMARY KEY,
    imageId     INTEGER NOT NULL,
    startDate   INTEGER NOT NULL DEFAULT 99999999,
    stopDate    INTEGER NOT NULL DEFAULT 99999999,
    description TEXT    NOT NULL DEFAULT '',
    typeLabel   INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE QNUsage (
    usageId       INTEGER PRIMARY KEY,
    imageId       INTEGER NOT NULL,
    username      TEXT    NOT NULL DEFAULT '',
    usageDate     INTEGER NOT NULL DEFAULT 99999999,
    usageTime     INTEGER NOT NULL DEFAULT 999999,
    mediaLabel    INTEGER NOT NULL DEFAULT 0,
    method        TEXT    NOT NULL DEFAULT '',
    languageLabel INTEGER NOT NULL DEFAULT 0
);

-- The thumbnail bytes in the program's own text encoding (no NUL, no single quote).
CREATE TABLE QNThumbnail (
    imageId   INTEGER NOT NULL,
    thumbnail TEXT    NOT NULL DEFAULT ''
);

-- The hashes of each picture: the content hash of the file it came from (32 hexadecimal digits,
-- empty when the file could not be read), the content hash of its own file as stored (the same
-- for a file copied unchanged, another for one converted at import; empty or NULL when not
-- known), its thumbnail's perceptual hash (the 64 bits as a signed integer; perceptualKnown "Y"
-- when there is one), and the perceptual hashes the thumbnail would have turned clockwise by
-- 90, 180 and 270 degrees (NULL when not known yet). Catalogues made before this table or these
-- columns get them from the data upgrade at start-up.
CREATE TABLE QNImageHash (
    imageId         INTEGER PRIMARY KEY,
    contentHash     TEXT    NOT NULL DEFAULT '',
    perceptualHash  INTEGER NOT NULL DEFAULT 0,
    perceptualKnown TEXT    NOT NULL DEFAULT 'N',
    turned90Hash    INTEGER,
    turned180Hash   INTEGER,
    turned270Hash   INTEGER,
    fileHash        TEXT
);

-- Storage 1 is the repository folder (its path comes from the configuration).
INSERT INTO QNStorage (storageId, volumeName, path, fixedMedia, writableMedia)
    VALUES (1, 'Repository', '', 'Y', 'Y');

-- Look-ups and joins by picture, by linked record and by element; none is unique, because the
-- program keeps links, language rows and thumbnails single itself.
CREATE INDEX QNAuthorImageLinkByAuthor   ON QNAuthorImageLink (authorId, imageId);
CREATE INDEX QNAuthorImageLinkByImage    ON QNAuthorImageLink (imageId);
CREATE INDEX QNCompanyImageLinkByCompany ON QNCompanyImageLink (companyId, imageId);
CREATE INDEX QNCompanyImageLinkByImage   ON QNCompanyImageLink (imageId);
CREATE INDEX QNGroupImageLinkByGroup     ON QNGroupImageLink (groupId, imageId);
CREATE INDEX QNGroupImageLinkByImage     ON QNGroupImageLink (imageId);
-- Searches and browsing by date: every search reads the accepted pictures newest first, which
-- this index gives in order and without touching the rows. No index leads with statusLabel:
-- with one, SQLite walks all accepted pictures instead of using the search's own restriction
-- (an id range, the ids of a subquery), which makes searches two to six times slower; the
-- counts and lists by status scan this index instead.
CREATE INDEX QNImageByCreation           ON QNImage (creationDate, creationTime, statusLabel);
CREATE INDEX QNImageByStorage            ON QNImage (storageId);
CREATE INDEX QNElementByImage            ON QNElement (imageId, type);
CREATE INDEX QNCommentElementByElement   ON QNCommentElement (elementId, languageLabel);
CREATE INDEX QNEventElementByElement     ON QNEventElement (elementId, languageLabel);
CREATE INDEX QNLocationElementByElement  ON QNLocationElement (elementId, languageLabel);
CREATE INDEX QNOtherElementByElement     ON QNOtherElement (elementId, languageLabel);
CREATE INDEX QNPersonElementByElement    ON QNPersonElement (elementId, languageLabel);
CREATE INDEX QNLimitByImage              ON QNLimit (imageId);
CREATE INDEX QNUsageByImage              ON QNUsage (imageId);
CREATE INDEX QNThumbnailByImage          ON QNThumbnail (imageId);
CREATE INDEX QNImageHashByContent        ON QNImageHash (contentHash);
CREATE INDEX QNImageHashByFile           ON QNImageHash (fileHash);

COMMIT;
