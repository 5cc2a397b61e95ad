-- Орванта: reference schema of the data file.
--
-- The build turns this file (and seed.sql) into the reference .scheme file and
-- into a fresh database. The upgrade compares a data file with the .scheme file
-- and adds whatever tables and columns the data file lacks.
--
-- Conventions
--   keys      INTEGER PRIMARY KEY AUTOINCREMENT: ids are never reused, because
--             rows elsewhere keep pointing at deleted ids.
--   Booleans  BOOLEAN NOT NULL DEFAULT 0, stored 0/1, tested with <> 0.
--   dates     DATETIME, stored as ISO text 'yyyy-MM-dd HH:mm:ss'.
--   money     MONEY, a real amount rounded to four decimals by the data layer.
--   numbers   REAL for fractional quantities and amounts, INTEGER for whole ones.
--   text      TEXT COLLATE UNOCASE: text compares without regard to case
--             (Cyrillic included). UNOCASE is registered on every connection.
--   blobs     BLOB.
-- Clients are referenced everywhere by Clients.f_InternalId, never by f_Id.
-- A reference-list value is stored as the text of its CollectionValue.f_Id
-- unless a column says otherwise. There are no foreign keys.
-- Comments marked "assumed" record a choice where nothing fixes the detail.

-- bank accounts of a client
CREATE TABLE Bangs (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Client INTEGER,                         -- Clients.f_InternalId
  f_Name TEXT COLLATE UNOCASE,              -- bank name
  f_City TEXT COLLATE UNOCASE,              -- reference value id, list 6 (city)
  f_Branch TEXT COLLATE UNOCASE,            -- branch
  f_GRKC TEXT COLLATE UNOCASE,              -- cash settlement centre, kept but not shown
  f_BIK TEXT COLLATE UNOCASE,
  f_Account TEXT COLLATE UNOCASE,           -- settlement account
  f_KorAccount TEXT COLLATE UNOCASE,        -- correspondent account
  f_FaceAccount TEXT COLLATE UNOCASE,       -- personal account
  f_Note TEXT COLLATE UNOCASE,              -- long comment
  f_UseForDoc TEXT COLLATE UNOCASE          -- 'Да' = default account for documents, else 'Нет'
);

-- one client, a company or a person
CREATE TABLE Clients (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_InternalId INTEGER,                     -- client number 1..99,999,999, random, unique, never changed
  f_Name TEXT COLLATE UNOCASE,              -- full name
  f_ShortName TEXT COLLATE UNOCASE,         -- short name, for a person surname and initials
  f_NameUseForDoc TEXT COLLATE UNOCASE,     -- 'Полное наименование' or 'Краткое наименование'
  f_Filial TEXT COLLATE UNOCASE,            -- branch name
  -- requisites and passport data
  f_INN TEXT COLLATE UNOCASE,
  f_KPP TEXT COLLATE UNOCASE,
  f_OKPO TEXT COLLATE UNOCASE,
  f_PFR TEXT COLLATE UNOCASE,
  f_OKOPF TEXT COLLATE UNOCASE,
  f_OGNR TEXT COLLATE UNOCASE,              -- state registration number (ОГРН)
  f_OKATO TEXT COLLATE UNOCASE,
  f_FSS TEXT COLLATE UNOCASE,
  f_OKSF TEXT COLLATE UNOCASE,
  f_FOSM6 TEXT COLLATE UNOCASE,
  f_OKVED TEXT COLLATE UNOCASE,
  f_RegOrg TEXT COLLATE UNOCASE,            -- registering authority, for a person the passport issuer
  f_IssueDate TEXT COLLATE UNOCASE,         -- passport issue date, kept as the text shown
  f_SerialNumber TEXT COLLATE UNOCASE,      -- passport series and number
  f_Comment TEXT COLLATE UNOCASE,           -- note to the requisites
  -- contacts
  f_Phone TEXT COLLATE UNOCASE,
  f_Fax TEXT COLLATE UNOCASE,
  f_Web TEXT COLLATE UNOCASE,
  f_EMail TEXT COLLATE UNOCASE,
  f_Instagram TEXT COLLATE UNOCASE,
  f_VKontakte TEXT COLLATE UNOCASE,
  f_Facebook TEXT COLLATE UNOCASE,
  f_odnoklassniki TEXT COLLATE UNOCASE,
  -- reference values (ids as text)
  f_Type TEXT COLLATE UNOCASE,              -- list 10, client type
  f_Activity TEXT COLLATE UNOCASE,          -- list 1, line of business
  f_NumEmployee TEXT COLLATE UNOCASE,       -- list 14, number of employees
  f_HowKnow TEXT COLLATE UNOCASE,           -- list 15, where the client heard of us
  f_sost TEXT COLLATE UNOCASE,              -- client state, read only (list 'Состояние клиента' assumed)
  f_dopInfo TEXT COLLATE UNOCASE,           -- long additional information
  f_Note TEXT COLLATE UNOCASE,              -- long free note
  f_vladelec TEXT COLLATE UNOCASE,          -- login of the user who created the client
  f_folder INTEGER,                         -- Folders.f_id, 0 = none
  f_createDate DATETIME,                    -- creation date
  f_UpdateDate DATETIME,                    -- date and time of the last change
  -- legal address: country, region, district, city, street are reference ids
  -- of lists 4, 7, 8, 6, 5, the other columns are text
  f_UrCountry TEXT COLLATE UNOCASE,
  f_UrIndex TEXT COLLATE UNOCASE,
  f_UrRegion TEXT COLLATE UNOCASE,
  f_UrArea TEXT COLLATE UNOCASE,
  f_UrCity TEXT COLLATE UNOCASE,
  f_UrStreet TEXT COLLATE UNOCASE,
  f_UrHouse TEXT COLLATE UNOCASE,
  f_UrHousing TEXT COLLATE UNOCASE,
  f_UrOffice TEXT COLLATE UNOCASE,
  f_UrFullAddress TEXT COLLATE UNOCASE,
  -- actual address, the same ten columns
  f_FactCountry TEXT COLLATE UNOCASE,
  f_FactIndex TEXT COLLATE UNOCASE,
  f_FactRegion TEXT COLLATE UNOCASE,
  f_FactArea TEXT COLLATE UNOCASE,
  f_FactCity TEXT COLLATE UNOCASE,
  f_FactStreet TEXT COLLATE UNOCASE,
  f_FactHouse TEXT COLLATE UNOCASE,
  f_FactHousing TEXT COLLATE UNOCASE,
  f_FactOffice TEXT COLLATE UNOCASE,
  f_FactFullAddress TEXT COLLATE UNOCASE,
  -- address for correspondence, the same ten columns
  f_CorrCountry TEXT COLLATE UNOCASE,
  f_CorrIndex TEXT COLLATE UNOCASE,
  f_CorrRegion TEXT COLLATE UNOCASE,
  f_CorrArea TEXT COLLATE UNOCASE,
  f_CorrCity TEXT COLLATE UNOCASE,
  f_CorrStreet TEXT COLLATE UNOCASE,
  f_CorrHouse TEXT COLLATE UNOCASE,
  f_CorrHousing TEXT COLLATE UNOCASE,
  f_CorrOffice TEXT COLLATE UNOCASE,
  f_CorrFullAddress TEXT COLLATE UNOCASE
);

-- membership of a client in a client group (the same pair may occur twice)
CREATE TABLE ClientSample (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,   -- key (assumed)
  f_client INTEGER,                         -- Clients.f_InternalId
  f_sample INTEGER                          -- Samples.f_id
);

-- which user may see or edit which client
CREATE TABLE ClientUsers (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_client INTEGER,                         -- Clients.f_InternalId
  f_user INTEGER,                           -- Users.f_Id
  f_allowEdit BOOLEAN NOT NULL DEFAULT 0,   -- may edit, not only see
  f_noDel BOOLEAN NOT NULL DEFAULT 0        -- set by the access tab of the client card
);

-- names of the sale states (read only), f_Index = Sales.f_CloseState
CREATE TABLE CloseStates (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,   -- key (assumed)
  f_Index INTEGER,
  f_Name TEXT COLLATE UNOCASE
);

-- the reference lists, f_Id = list number
CREATE TABLE Collections (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Name TEXT COLLATE UNOCASE
);

-- one value of a reference list
CREATE TABLE CollectionValue (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,   -- the id that referencing columns store
  f_Collection INTEGER,                     -- list number, fixed or random 1..99,999,999 of an extra parameter
  f_Value TEXT COLLATE UNOCASE              -- apostrophes stored as double quotes
);

-- contact persons of clients and, with f_isOur, our own employees
CREATE TABLE Contacts (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Client INTEGER,                         -- Clients.f_InternalId, not set for own employees
  f_isOur BOOLEAN NOT NULL DEFAULT 0,       -- own employee
  f_FullName TEXT COLLATE UNOCASE,          -- name shown in lists and searches
  f_SecondName TEXT COLLATE UNOCASE,        -- surname, up to 80
  f_FirstName TEXT COLLATE UNOCASE,         -- given name, up to 100
  f_Patronymic TEXT COLLATE UNOCASE,        -- up to 100
  f_Family_inic TEXT COLLATE UNOCASE,       -- surname and initials
  f_Sex TEXT COLLATE UNOCASE,               -- 'Мужской' or 'Женский'
  f_DataRozd DATETIME,                      -- date of birth
  f_Post TEXT COLLATE UNOCASE,              -- reference id, list 3 (post)
  f_PostRod TEXT COLLATE UNOCASE,           -- post in the genitive
  f_FIORod TEXT COLLATE UNOCASE,            -- name in the genitive
  f_Osnovanie TEXT COLLATE UNOCASE,         -- reference id, list 22 (basis of authority)
  f_osnovanieRod TEXT COLLATE UNOCASE,      -- basis in the genitive
  f_EMail TEXT COLLATE UNOCASE,             -- up to 100
  f_WorkPhone TEXT COLLATE UNOCASE,         -- up to 100
  f_MobilePhone TEXT COLLATE UNOCASE,       -- up to 100
  f_HomePhone TEXT COLLATE UNOCASE,         -- up to 100
  f_Fax TEXT COLLATE UNOCASE,               -- up to 100
  f_ICQ TEXT COLLATE UNOCASE,
  f_Skype TEXT COLLATE UNOCASE,
  f_Other TEXT COLLATE UNOCASE,             -- long free notes
  f_Country TEXT COLLATE UNOCASE,           -- reference id, list 4
  f_City TEXT COLLATE UNOCASE,              -- reference id, list 6
  f_Street TEXT COLLATE UNOCASE,            -- reference id, list 5
  f_House TEXT COLLATE UNOCASE,             -- up to 120
  f_Login TEXT COLLATE UNOCASE              -- Users.f_Login of this employee
);

-- document templates
CREATE TABLE DocForms (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,   -- key (assumed)
  DocFormIndex INTEGER,                     -- template key, random -2e9..2e9, kept in Docs.f_DocType
  DocFormName TEXT COLLATE UNOCASE,         -- name, not unique, may be empty
  DocFormSys BOOLEAN NOT NULL DEFAULT 0,    -- system template, written by the upgrade only
  DocFormFile BLOB,                         -- template layout
  DateEdit DATETIME                         -- date of the last change of the reference copy
);

-- lines of a document, copied from the sale lines when the document is made
CREATE TABLE DocProducts (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Doc INTEGER,                            -- Docs.f_Id
  f_Index INTEGER,                          -- position in the document, 1, 2, 3 ...
  -- the rest as the SaleProducts column of the same name
  f_Name TEXT COLLATE UNOCASE,
  f_Price TEXT COLLATE UNOCASE,
  f_PriceFloat REAL,
  f_Size TEXT COLLATE UNOCASE,
  f_SizeInt REAL,
  f_Units TEXT COLLATE UNOCASE,
  f_Summ TEXT COLLATE UNOCASE,
  f_NDS TEXT COLLATE UNOCASE,
  f_NDSSumm TEXT COLLATE UNOCASE,
  f_TotalSumm TEXT COLLATE UNOCASE,
  f_Excise TEXT COLLATE UNOCASE,
  f_OKDP TEXT COLLATE UNOCASE,
  f_City TEXT COLLATE UNOCASE,
  f_NTD TEXT COLLATE UNOCASE,
  f_TotalSummFloat REAL,
  f_NDSSummFloat REAL,
  f_TypePrice TEXT COLLATE UNOCASE,
  f_TypePriceId INTEGER,
  f_Discount REAL,
  f_PriceNoDiscount REAL,
  f_TotalSummNoDiscount REAL,
  f_SummDiscount REAL
);

-- printed documents of a sale: a snapshot of everything the template prints
CREATE TABLE Docs (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Sale INTEGER,                           -- Sales.f_Id
  -- header
  f_DocNumber TEXT COLLATE UNOCASE,
  f_DocDate TEXT COLLATE UNOCASE,           -- 'dd.MM.yyyy' as shown, compared through CDate
  f_DocType TEXT COLLATE UNOCASE,           -- DocForms.DocFormIndex as decimal text
  f_TypeName TEXT COLLATE UNOCASE,          -- template name, key of the number counter
  f_Status TEXT COLLATE UNOCASE,            -- reference id, list 101, '0' = none
  f_dopparam1 TEXT COLLATE UNOCASE,
  f_dopparam2 TEXT COLLATE UNOCASE,
  f_dopparam3 TEXT COLLATE UNOCASE,
  f_dopparamprop4islo1 TEXT COLLATE UNOCASE, -- extra number 1 as typed
  f_dopparamprop4islo2 TEXT COLLATE UNOCASE, -- extra number 2 as typed
  f_dopparamprop1 TEXT COLLATE UNOCASE,     -- extra number 1 in words
  f_dopparamprop2 TEXT COLLATE UNOCASE,     -- extra number 2 in words
  f_dopparamData1 DATETIME,
  f_dopparamData2 DATETIME,
  f_gDokNomer TEXT COLLATE UNOCASE,         -- number of a bound document
  f_gDokData TEXT COLLATE UNOCASE,          -- date of a bound document
  f_ProductName TEXT COLLATE UNOCASE,
  -- our organisation
  f_UserName TEXT COLLATE UNOCASE,
  f_UserShortName TEXT COLLATE UNOCASE,
  f_UserINN TEXT COLLATE UNOCASE,
  f_UserKPP TEXT COLLATE UNOCASE,
  f_UserPhone TEXT COLLATE UNOCASE,
  f_UserFax TEXT COLLATE UNOCASE,
  f_UserEmail TEXT COLLATE UNOCASE,
  f_UserAddress TEXT COLLATE UNOCASE,
  f_UserAddressYr TEXT COLLATE UNOCASE,
  f_UserAddressKor TEXT COLLATE UNOCASE,
  f_UserRukPost TEXT COLLATE UNOCASE,
  f_UserRukFIO TEXT COLLATE UNOCASE,
  f_UserRukFIORod TEXT COLLATE UNOCASE,
  f_UserRukFIOShort TEXT COLLATE UNOCASE,
  f_UserRukFIORodShort TEXT COLLATE UNOCASE,
  f_UserBuhPost TEXT COLLATE UNOCASE,
  f_UserBuhFIO TEXT COLLATE UNOCASE,
  f_UserBuhFIORod TEXT COLLATE UNOCASE,
  f_UserBuhFIOShort TEXT COLLATE UNOCASE,
  f_UserBuhFIORodShort TEXT COLLATE UNOCASE,
  f_UserPodpisPost TEXT COLLATE UNOCASE,
  f_UserPodpisFIO TEXT COLLATE UNOCASE,
  f_UserPodpisFIORod TEXT COLLATE UNOCASE,
  f_UserPodpisFIOShort TEXT COLLATE UNOCASE,
  f_UserPodpisFIORodShort TEXT COLLATE UNOCASE,
  f_UserOsnovanie TEXT COLLATE UNOCASE,
  -- our bank account
  f_UserBankName TEXT COLLATE UNOCASE,
  f_UserFilial TEXT COLLATE UNOCASE,
  f_UserBankCity TEXT COLLATE UNOCASE,
  f_UserBankAccount TEXT COLLATE UNOCASE,
  f_UserBankKor TEXT COLLATE UNOCASE,
  f_UserBankBIK TEXT COLLATE UNOCASE,
  -- the client
  f_ClientName TEXT COLLATE UNOCASE,
  f_ClientShortName TEXT COLLATE UNOCASE,
  f_ClientINN TEXT COLLATE UNOCASE,
  f_ClientKPP TEXT COLLATE UNOCASE,
  f_ClientOGRN TEXT COLLATE UNOCASE,
  f_ClientPhone TEXT COLLATE UNOCASE,
  f_ClientFax TEXT COLLATE UNOCASE,
  f_ClientMail TEXT COLLATE UNOCASE,
  f_ClientIndex TEXT COLLATE UNOCASE,
  f_ClientOblast TEXT COLLATE UNOCASE,
  f_ClientRayon TEXT COLLATE UNOCASE,
  f_ClientCity TEXT COLLATE UNOCASE,
  f_ClientStreet TEXT COLLATE UNOCASE,
  f_ClientHouse TEXT COLLATE UNOCASE,
  f_ClientOffice TEXT COLLATE UNOCASE,
  f_ClientFullAddress TEXT COLLATE UNOCASE,
  f_ClientFulCorAdr TEXT COLLATE UNOCASE,
  f_ClientFulFakAdr TEXT COLLATE UNOCASE,
  f_ClientRegOrg TEXT COLLATE UNOCASE,
  f_ClientSerialNumber TEXT COLLATE UNOCASE,
  f_ClientIssueDate TEXT COLLATE UNOCASE,
  -- the client's bank account
  f_ClientBankName TEXT COLLATE UNOCASE,
  f_ClientBankCity TEXT COLLATE UNOCASE,
  f_ClientBankBIK TEXT COLLATE UNOCASE,
  f_ClientBankKor TEXT COLLATE UNOCASE,
  f_ClientBankRas TEXT COLLATE UNOCASE,
  f_ClientBankAccount TEXT COLLATE UNOCASE,
  f_ClientBranch TEXT COLLATE UNOCASE,
  -- the client's signer
  f_ClientRukFIO TEXT COLLATE UNOCASE,
  f_ClientRukPost TEXT COLLATE UNOCASE,
  f_ClientRukFIORod TEXT COLLATE UNOCASE,
  f_ClientRukPostRod TEXT COLLATE UNOCASE,
  f_clientOsnovanie TEXT COLLATE UNOCASE,
  f_clientOsnovanieRod TEXT COLLATE UNOCASE,
  f_ClientFamily_inic TEXT COLLATE UNOCASE,
  -- totals of the sale
  f_TotalSumm TEXT COLLATE UNOCASE,
  f_SummText TEXT COLLATE UNOCASE,
  f_TotalNDS TEXT COLLATE UNOCASE,
  f_SummNDS MONEY,
  f_SummNDSText TEXT COLLATE UNOCASE,
  f_SummNoDiscount MONEY,
  f_SummNoDiscountText TEXT COLLATE UNOCASE,
  f_SummExpenses MONEY,
  f_SummExpensesText TEXT COLLATE UNOCASE,
  f_SummRetabl MONEY,
  f_SummRetablText TEXT COLLATE UNOCASE,
  f_Currency TEXT COLLATE UNOCASE,          -- currency as the sale editor showed it
  DocFormFile BLOB                          -- read by the documents register, never written (type assumed)
);

-- names of document types (read only), f_Index compared with Docs.f_DocType
CREATE TABLE DocTypes (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,   -- key (assumed)
  f_Index INTEGER,
  f_Name TEXT COLLATE UNOCASE
);

-- next document number per template
CREATE TABLE DocUserNomer (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,   -- key (assumed)
  Doc TEXT COLLATE UNOCASE,                 -- template name, DocForms.DocFormName
  Nomer TEXT COLLATE UNOCASE                -- decimal counter, a new row starts with '1'
);

-- mailing groups
CREATE TABLE EMailGroups (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_name TEXT COLLATE UNOCASE               -- not required, not unique
);

-- addresses of a mailing group
CREATE TABLE EMails (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_group INTEGER,                          -- EMailGroups.f_id
  f_address TEXT COLLATE UNOCASE,           -- as entered, duplicates allowed
  f_client INTEGER                          -- Clients.f_InternalId, 0 = typed or loaded from a file
);

-- letter templates
CREATE TABLE EMailTemplates (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_name TEXT COLLATE UNOCASE,              -- a resumed mailing finds its template by this name
  f_theme TEXT COLLATE UNOCASE,             -- subject
  f_box INTEGER,                            -- MailBox.f_id (integer assumed, written as text of the id)
  f_body BLOB                               -- bytes of the letter's HTML file
);

-- files and links of a client
CREATE TABLE Files (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Client INTEGER,                         -- Clients.f_InternalId
  f_FileName TEXT COLLATE UNOCASE,          -- file: extension, link: the link text
  f_Note TEXT COLLATE UNOCASE,              -- file: description, link: the target
  f_isLink BOOLEAN NOT NULL DEFAULT 0,
  f_blob BLOB,                              -- content, empty with the external file store
  f_StoreId INTEGER                         -- the content's key in the external file store
);

-- client folder tree
CREATE TABLE Folders (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_name TEXT COLLATE UNOCASE,
  f_parent INTEGER,                         -- parent folder, 0 = top level
  f_clientCount INTEGER                     -- carried along, never computed
);

-- rights of a user on a client folder
CREATE TABLE FoldersAccess (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,   -- key (assumed)
  f_folder INTEGER,                         -- Folders.f_id
  f_user INTEGER,                           -- Users.f_Id
  f_edit BOOLEAN NOT NULL DEFAULT 0,
  f_view BOOLEAN NOT NULL DEFAULT 0
);

-- quick-help texts by topic
CREATE TABLE Help (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_id2 INTEGER,                            -- topic number
  f_note TEXT COLLATE UNOCASE,              -- rich text shown for the topic
  f_replacement BOOLEAN NOT NULL DEFAULT 0  -- written by the upgrade only
);

-- change journal: one line per change a user makes
CREATE TABLE HistoryJournal (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_type TEXT COLLATE UNOCASE,              -- kind of object: 'Клиент', 'Продажа', ...
  f_objectId INTEGER,                       -- id of the changed object
  f_dateTime DATETIME,                      -- local time of the change
  f_user INTEGER,                           -- Users.f_Id
  f_Text TEXT COLLATE UNOCASE               -- sentence describing the change
);

-- SMTP accounts
CREATE TABLE MailBox (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_host TEXT COLLATE UNOCASE,
  f_usename TEXT COLLATE UNOCASE,           -- login, also the sender address (name spelled so)
  f_password TEXT COLLATE UNOCASE,          -- protected, never clear text
  f_port INTEGER,                           -- 25 for a new box
  f_SSL BOOLEAN NOT NULL DEFAULT 0,
  f_Encryption INTEGER,                     -- 0 none, 1 SSL, 2 STARTTLS; empty in boxes of earlier versions: f_SSL decides
  f_SenderName TEXT COLLATE UNOCASE         -- display name in the letters' From, may be empty
);

-- one row per mailing run or single letter
CREATE TABLE MailHistory (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_date DATETIME,                          -- day of the last change, no time
  f_address TEXT COLLATE UNOCASE,           -- group name, or the address of a single letter
  f_template TEXT COLLATE UNOCASE,          -- EMailTemplates.f_name
  f_state TEXT COLLATE UNOCASE,             -- 'Идёт рассылка', 'Пауза', 'Отправлено', 'Не отправлено'
  f_descript TEXT COLLATE UNOCASE,
  f_task TEXT COLLATE UNOCASE,              -- task number as text, '0' for a single letter
  f_thread TEXT COLLATE UNOCASE,            -- '-1' running, '1' pause request, '0' stop request
  f_group INTEGER                           -- EMailGroups.f_id of a group run, from its start; empty in rows of earlier versions
);

-- folder-tree change counter, not used at run time
CREATE TABLE NumFold (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,     -- key (assumed)
  Number INTEGER                            -- (type assumed)
);

-- values of extra parameters of clients and sales
CREATE TABLE OtherList (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Type INTEGER,                           -- OtherTypes.f_Id
  f_Client INTEGER,                         -- Clients.f_InternalId, or Sales.f_Id for a sale parameter
  f_Value TEXT COLLATE UNOCASE              -- CollectionValue.f_Id as text, '0' = empty
);

-- definitions of extra parameters
CREATE TABLE OtherTypes (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_TypeName TEXT COLLATE UNOCASE,          -- name, also used by print templates
  f_TypeTip TEXT COLLATE UNOCASE,           -- '1' client parameter, '2' sale parameter
  f_Collection INTEGER,                     -- the parameter's own list number
  f_isCollection BOOLEAN NOT NULL DEFAULT 0, -- value picked from the list
  f_ValueType TEXT COLLATE UNOCASE          -- 'String', 'Date' or 'Float'
);

-- payments of a sale
CREATE TABLE Pays (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Sale INTEGER,                           -- Sales.f_Id
  f_Date DATETIME,                          -- payment date, no time
  f_Summ MONEY,
  f_Method INTEGER,                         -- reference id, list 20 (payment method), 0 = none
  f_Note TEXT COLLATE UNOCASE
);

-- user print forms, derived from the system forms of data.print
CREATE TABLE PRINT_FORMS_USER (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,     -- must stay below 10,000
  STATICKEY INTEGER,                        -- STATICKEY of the system form whose data it uses
  TYPEID INTEGER,                           -- kind of object, 1 = client
  TYPESTR TEXT COLLATE UNOCASE,             -- not written
  USERFORM INTEGER,                         -- 1 in every row
  NAMEFORM TEXT COLLATE UNOCASE,
  DATAFORM BLOB                             -- report layout
);

-- stock movements
CREATE TABLE ProductOperations (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_date DATETIME,
  f_prod INTEGER,                           -- Products.f_Id
  f_type INTEGER,                           -- 0 receipt, 1 sale line, 2 write-off, 3 reservation
  f_saleid INTEGER,                         -- Sales.f_Id (sale lines)
  f_saleitem INTEGER,                       -- SaleProducts.f_Id (sale lines)
  f_syscomment TEXT COLLATE UNOCASE,        -- sale id as text, or the receipt number
  f_sale REAL,                              -- quantity sold
  f_debtor REAL,                            -- quantity received
  f_writeoff REAL,                          -- quantity written off
  f_reserv REAL,                            -- reserved quantity after the movement
  f_contr INTEGER,                          -- Clients.f_Id (row key, not the client number) or Providers.f_id
  f_contrName TEXT COLLATE UNOCASE,
  f_contrType TEXT COLLATE UNOCASE,         -- 'Клиент' or 'Поставщик'
  f_price REAL,
  f_summ REAL,
  f_shipping REAL                           -- stock on hand after the movement
);

-- product and service catalogue
CREATE TABLE Products (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Name TEXT COLLATE UNOCASE,
  f_Group INTEGER,                          -- ProductTypes.f_Id, 0 = no folder
  f_Units INTEGER,                          -- reference id, list 18 (unit of measure), 0 = none
  f_Price MONEY,                            -- sale price
  f_PriceStart MONEY,                       -- cost price
  f_PriceOpt MONEY,
  f_PriceOpt1 MONEY,
  f_PriceOpt2 MONEY,
  f_PriceOpt3 MONEY,
  f_PriceMerc MONEY,
  f_PriceSale MONEY,                        -- retail price
  f_IdentNum TEXT COLLATE UNOCASE,          -- identifier, matches rows of the Excel import
  f_NomNum TEXT COLLATE UNOCASE,            -- nomenclature number
  f_factq REAL,                             -- stock on hand
  f_reserv REAL,                            -- reserved quantity
  f_Kvant REAL,                             -- units per package, read and written as money
  f_Note TEXT COLLATE UNOCASE               -- description, copied into sale lines
);

-- product folders
CREATE TABLE ProductTypes (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Parent INTEGER,                         -- parent folder, 0 = top level
  f_Name TEXT COLLATE UNOCASE,
  f_Note TEXT COLLATE UNOCASE,              -- up to 200 characters
  f_Order INTEGER                           -- place among its siblings
);

-- providers
CREATE TABLE Providers (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_provId TEXT COLLATE UNOCASE,            -- the provider's own identifier
  f_FullName TEXT COLLATE UNOCASE,
  f_ShortName TEXT COLLATE UNOCASE,
  f_Urad TEXT COLLATE UNOCASE,              -- legal address
  f_Factad TEXT COLLATE UNOCASE,            -- actual address
  f_Korad TEXT COLLATE UNOCASE,             -- address for correspondence
  f_Phone TEXT COLLATE UNOCASE,
  f_Email TEXT COLLATE UNOCASE,
  f_Web TEXT COLLATE UNOCASE,
  f_FIOC TEXT COLLATE UNOCASE,              -- contact persons
  f_Other TEXT COLLATE UNOCASE
);

-- one-row settings record
CREATE TABLE Reg (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,   -- key (assumed)
  f_version INTEGER,                        -- schema version
  f_ShowLogins BOOLEAN NOT NULL DEFAULT 0,  -- set: the login window lists no logins
  f_StoreBase INTEGER                       -- this database's own number in a shared file store
);

-- contact events with clients
CREATE TABLE Relations (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Client INTEGER,                         -- Clients.f_InternalId
  f_Sale INTEGER,                           -- Sales.f_Id, empty or 0 = the client alone
  f_Sale_Text TEXT COLLATE UNOCASE,         -- '№<number> от <date>'
  f_RelationNumber REAL,                    -- number typed by the user
  f_Type INTEGER,                           -- reference id, list 11 (relation type)
  f_Method INTEGER,                         -- reference id, list 17 (contact method)
  f_Date DATETIME,
  f_contactName TEXT COLLATE UNOCASE,       -- full name of the client's contact
  f_Note TEXT COLLATE UNOCASE,
  f_user INTEGER,                           -- Users.f_Id of the user who saved last
  f_plan BOOLEAN NOT NULL DEFAULT 0,        -- planned relation
  f_GUID INTEGER                            -- 32-bit link number, repeated in Remembers.f_RelGUID
);

-- files attached to a relation
CREATE TABLE RelFiles (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Rel INTEGER,                            -- Relations.f_Id
  f_Note TEXT COLLATE UNOCASE,              -- description
  f_fileName TEXT COLLATE UNOCASE,          -- extension of the file name
  f_blob BLOB,                              -- content, empty with the external file store
  f_StoreId INTEGER                         -- the content's key in the external file store
);

-- reminders
CREATE TABLE Remembers (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Client INTEGER,                         -- Clients.f_InternalId, 0 = no client
  f_user INTEGER,                           -- Users.f_Id of the owner, 0 = every user
  f_Date DATETIME,                          -- due date and time
  f_Note TEXT COLLATE UNOCASE,
  f_Status TEXT COLLATE UNOCASE,            -- 'Открыто' or 'Закрыто'
  f_onshow BOOLEAN NOT NULL DEFAULT 0,      -- set: no longer pops up
  f_RelGUID INTEGER                         -- Relations.f_GUID of the relation that made it
);

-- further users who see a reminder
CREATE TABLE RemUsersDostup (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,   -- key (assumed)
  id_user INTEGER,                          -- Users.f_Id
  id_rem INTEGER,                           -- Remembers.f_id
  id_client INTEGER                         -- Clients.f_InternalId of the reminder
);

-- persons of a sale, the client's and ours
CREATE TABLE SaleContacts (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_sale INTEGER,                           -- Sales.f_Id
  f_contact INTEGER,                        -- Contacts.f_Id
  f_isOur BOOLEAN NOT NULL DEFAULT 0        -- one of our employees
);

-- expenses of a sale
CREATE TABLE SaleExpenses (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Sale INTEGER,                           -- Sales.f_Id
  f_client INTEGER,                         -- Clients.f_InternalId of the sale's client
  f_type INTEGER,                           -- reference id, list 23 (expense type)
  f_summ REAL                               -- amount
);

-- files and links of a sale
CREATE TABLE SaleFiles (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Sale INTEGER,                           -- Sales.f_Id
  f_Note TEXT COLLATE UNOCASE,              -- description, or the link text
  f_FileName TEXT COLLATE UNOCASE,          -- extension without the dot, or the link text
  f_blob BLOB,                              -- content, empty with the external file store
  f_isLink BOOLEAN NOT NULL DEFAULT 0,
  f_StoreId INTEGER                         -- the content's key in the external file store
);

-- lines of a sale, text columns holding numbers use decimal text with '.'
CREATE TABLE SaleProducts (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Sale INTEGER,                           -- Sales.f_Id
  f_Product INTEGER,                        -- Products.f_Id
  f_Name TEXT COLLATE UNOCASE,
  f_Units TEXT COLLATE UNOCASE,             -- unit of measure as text
  f_Size TEXT COLLATE UNOCASE,              -- quantity as displayed
  f_SizeInt REAL,                           -- quantity
  f_Price TEXT COLLATE UNOCASE,             -- unit price after discount
  f_PriceFloat REAL,
  f_PriceNoDiscount REAL,
  f_Discount REAL,                          -- percent, 0 = none
  f_Summ TEXT COLLATE UNOCASE,              -- sum without VAT after discount
  f_NDS TEXT COLLATE UNOCASE,               -- VAT rate, percent
  f_NDSSumm TEXT COLLATE UNOCASE,
  f_NDSSummFloat REAL,
  f_TotalSumm TEXT COLLATE UNOCASE,         -- amount to pay for the line
  f_TotalSummFloat REAL,                    -- the sale total is the sum of this column
  f_TotalSummNoDiscount REAL,
  f_SummDiscount REAL,
  f_Excise TEXT COLLATE UNOCASE,
  f_OKDP TEXT COLLATE UNOCASE,
  f_City TEXT COLLATE UNOCASE,              -- country of origin, value of list 4 as text
  f_NTD TEXT COLLATE UNOCASE,               -- customs declaration number
  f_Note TEXT COLLATE UNOCASE,              -- product description
  f_TypePrice TEXT COLLATE UNOCASE,         -- caption of the price type
  f_TypePriceId INTEGER                     -- price type 0..7
);

-- names of sale results, f_Index = Sales.f_CloseResult
CREATE TABLE SaleResult (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Index INTEGER,
  f_Name TEXT COLLATE UNOCASE
);

-- sales of clients
CREATE TABLE Sales (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Client INTEGER,                         -- Clients.f_InternalId
  f_Number INTEGER,                         -- numbers run per client
  f_NumberToGrid TEXT COLLATE UNOCASE,
  f_Date DATETIME,                          -- opening date
  f_Currency INTEGER,                       -- reference id, list 16 (currency), 0 = none
  f_Summ MONEY,                             -- total after discount
  f_SummToGrid TEXT COLLATE UNOCASE,        -- the total as shown
  f_SummText TEXT COLLATE UNOCASE,          -- total in words
  f_SummTextStr TEXT COLLATE UNOCASE,       -- total in words, second form
  f_SummNDS MONEY,
  f_SummNDSText TEXT COLLATE UNOCASE,
  f_SummNoDiscount MONEY,
  f_SummNoDiscountText TEXT COLLATE UNOCASE,
  f_SummExpenses MONEY,
  f_SummExpensesText TEXT COLLATE UNOCASE,
  f_SummRetabl MONEY,                       -- total less expenses
  f_SummRetablText TEXT COLLATE UNOCASE,
  f_Note TEXT COLLATE UNOCASE,
  f_CloseState INTEGER,                     -- status code 0, 1, 2, 4..9
  f_StatusText TEXT COLLATE UNOCASE,        -- status name
  f_statusComment TEXT COLLATE UNOCASE,
  f_CloseResult INTEGER,                    -- 0 none, 1 payment, 2 refusal
  f_CloseDate DATETIME,
  f_DateShipment DATETIME,
  f_user INTEGER,                           -- Users.f_Id of the creator
  f_dept REAL,                              -- debt: total less the paid sum
  f_payment REAL,                           -- paid sum
  f_rel INTEGER,                            -- Relations.f_Id the sale is bound to
  f_docmatr BOOLEAN NOT NULL DEFAULT 0,     -- template sale of the monthly documents
  f_avtodoc BOOLEAN NOT NULL DEFAULT 0,     -- created by the monthly copy
  f_docmatr_father INTEGER                  -- Sales.f_Id of the template sale
);

-- client groups
CREATE TABLE Samples (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_name TEXT COLLATE UNOCASE
);

-- saved client filters of the free report builder
CREATE TABLE SavedReports (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_name TEXT COLLATE UNOCASE,
  f_comment TEXT COLLATE UNOCASE,
  f_sql TEXT COLLATE UNOCASE                -- statement with the period placeholder
);

-- recipients of a mailing run. No key of its own: f_id is the run's task
-- number shared by all its rows, and rows are updated by the implicit rowid.
CREATE TABLE SendTask (
  f_id INTEGER,                             -- task number, not an autonumber
  f_idst INTEGER,                           -- number of the row within the task
  f_email TEXT COLLATE UNOCASE,
  f_state TEXT COLLATE UNOCASE,             -- 'Не отправлено' or 'Отправлено'
  f_date TEXT COLLATE UNOCASE,              -- 'dd.MM.yyyy'
  f_eid INTEGER,                            -- EMails.f_id
  f_retry BOOLEAN NOT NULL DEFAULT 0        -- a letter of the failures that paused the run itself; a resume sends it
);

-- stages of a sale
CREATE TABLE Stages (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Sale INTEGER,                           -- Sales.f_Id
  f_Number INTEGER,                         -- number within the sale
  f_Date DATETIME,
  f_Stage INTEGER,                          -- reference id, list 19 (stage)
  f_Note TEXT COLLATE UNOCASE
);

-- one-row system switches
CREATE TABLE SysParam (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,   -- key (assumed)
  f_AvtonumDoc BOOLEAN NOT NULL DEFAULT 0,  -- automatic document numbering
  f_avtodoccreate BOOLEAN NOT NULL DEFAULT 0 -- automatic document creation
);

-- bank accounts of our organisations (common to all of them)
CREATE TABLE UserBanks (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Name TEXT COLLATE UNOCASE,
  f_Filial TEXT COLLATE UNOCASE,
  f_City TEXT COLLATE UNOCASE,              -- free text
  f_Account TEXT COLLATE UNOCASE,
  f_Kor TEXT COLLATE UNOCASE,
  f_BIK TEXT COLLATE UNOCASE,
  f_UseToDoc BOOLEAN NOT NULL DEFAULT 0     -- default account for documents, at most one
);

-- our own organisations
CREATE TABLE UserInfo (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Name TEXT COLLATE UNOCASE,
  f_shortName TEXT COLLATE UNOCASE,
  f_usingName INTEGER,                      -- 0 documents use the full name, 1 the short name
  f_current BOOLEAN NOT NULL DEFAULT 0,     -- used in documents, at most one
  f_INN TEXT COLLATE UNOCASE,
  f_KPP TEXT COLLATE UNOCASE,
  f_Phone TEXT COLLATE UNOCASE,
  f_Fax TEXT COLLATE UNOCASE,
  f_email TEXT COLLATE UNOCASE,
  f_Address TEXT COLLATE UNOCASE,           -- physical address
  f_AddressIndex TEXT COLLATE UNOCASE,
  f_AddressYr TEXT COLLATE UNOCASE,         -- legal address
  f_AddressYrIndex TEXT COLLATE UNOCASE,
  f_AddressKor TEXT COLLATE UNOCASE,        -- address for correspondence
  f_AddressKorIndex TEXT COLLATE UNOCASE,
  f_RukFIO TEXT COLLATE UNOCASE,            -- director
  f_RukFIORod TEXT COLLATE UNOCASE,
  f_RukPost TEXT COLLATE UNOCASE,
  f_BuhFIO TEXT COLLATE UNOCASE,            -- chief accountant
  f_BuhFIORod TEXT COLLATE UNOCASE,
  f_BuhPost TEXT COLLATE UNOCASE,
  f_PodpisFIO TEXT COLLATE UNOCASE,         -- signing person
  f_PodpisFIORod TEXT COLLATE UNOCASE,
  f_PodpisPost TEXT COLLATE UNOCASE,
  f_osnovanie TEXT COLLATE UNOCASE,         -- basis of the signer's authority
  f_OKPO TEXT COLLATE UNOCASE,
  f_OKATO TEXT COLLATE UNOCASE,
  f_PFR TEXT COLLATE UNOCASE,
  f_FSS TEXT COLLATE UNOCASE,
  f_OKOPF TEXT COLLATE UNOCASE,
  f_OKSF TEXT COLLATE UNOCASE,
  f_OGNR TEXT COLLATE UNOCASE,
  f_FOSM6 TEXT COLLATE UNOCASE,
  f_OKVED TEXT COLLATE UNOCASE,
  f_RegOrg TEXT COLLATE UNOCASE,
  f_IssueDate TEXT COLLATE UNOCASE,         -- free text
  f_SerialNumber TEXT COLLATE UNOCASE
);

-- users, roles, rights and per-user settings
-- update scripts (../update.sql) met at start, by the hash of their bytes, so that none runs twice
CREATE TABLE UpdateScripts (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_hash TEXT,                              -- SHA-256 of the file, hex
  f_dateTime DATETIME,                      -- when it was run or refused
  f_state INTEGER                           -- 1 ran, 2 refused: not text, 3 not run: the file cannot be emptied
);

CREATE TABLE Users (
  f_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Login TEXT COLLATE UNOCASE,             -- unique by convention only
  f_Password TEXT COLLATE UNOCASE,          -- salted hash, never the password itself
  f_Access TEXT COLLATE UNOCASE,            -- role: 'администратор', 'пользователь' (or 'гость')
  f_mayChangeCollections BOOLEAN NOT NULL DEFAULT 0, -- may add values to reference lists
  f_delitShablon BOOLEAN NOT NULL DEFAULT 0, -- may edit and delete document templates
  -- allow flags of the main window tabs
  f_can_reestr BOOLEAN NOT NULL DEFAULT 0,
  f_can_sklad BOOLEAN NOT NULL DEFAULT 0,
  f_can_report BOOLEAN NOT NULL DEFAULT 0,
  f_can_calendar BOOLEAN NOT NULL DEFAULT 0,
  f_can_sender BOOLEAN NOT NULL DEFAULT 0,
  -- forbid flags of the client card and the extra-parameter setup
  f_can_Adress BOOLEAN NOT NULL DEFAULT 0,
  f_can_contacts BOOLEAN NOT NULL DEFAULT 0,
  f_can_relations BOOLEAN NOT NULL DEFAULT 0,
  f_can_recvizit BOOLEAN NOT NULL DEFAULT 0,
  f_can_remembers BOOLEAN NOT NULL DEFAULT 0,
  f_can_files BOOLEAN NOT NULL DEFAULT 0,
  f_can_comment BOOLEAN NOT NULL DEFAULT 0,
  f_can_access BOOLEAN NOT NULL DEFAULT 0,
  f_can_dop_client BOOLEAN NOT NULL DEFAULT 0,
  f_can_dop_sale BOOLEAN NOT NULL DEFAULT 0,
  f_can_docs_client BOOLEAN NOT NULL DEFAULT 0,
  f_can_main_client BOOLEAN NOT NULL DEFAULT 0,
  -- own settings
  f_SokrFioKont TEXT COLLATE UNOCASE DEFAULT '1', -- '1' short contact names on, '0' off
  f_clientDostup TEXT COLLATE UNOCASE DEFAULT '1', -- '1' full rights for others, '2' view only
  f_ShowRememberAllUsers BOOLEAN NOT NULL DEFAULT 0, -- new reminders visible to all users
  f_ShowHelp BOOLEAN NOT NULL DEFAULT 0,    -- quick help shown
  f_rememberTime DATETIME,                  -- time of day = lead time of reminder pop-ups, 0:00 = off
  f_EnterCode INTEGER                       -- session code of the last login, 1..999999
);

CREATE INDEX NewIndex1 ON Docs (f_Sale);
CREATE INDEX NewIndex2 ON Sales (f_Client);
CREATE INDEX NewIndex3 ON Sales (f_user);
CREATE INDEX ixEMailsGroup ON EMails (f_group);
CREATE INDEX ixSendTaskId ON SendTask (f_id, f_state, f_eid);
CREATE INDEX NewIndex4 ON Remembers (f_Client);
CREATE INDEX NewIndex5 ON Relations (f_Client);
CREATE INDEX NewIndex6 ON CollectionValue (f_Collection);
CREATE INDEX NewIndex7 ON CollectionValue (f_Value);
CREATE INDEX NewIndex8 ON ClientUsers (f_client);
-- a user's openings: the client list of a user who sees few clients starts from them
CREATE INDEX ixClientUsersUser ON ClientUsers (f_user, f_client);

CREATE UNIQUE INDEX ixClientsInternalId ON Clients (f_InternalId);
CREATE INDEX ixClientsFolder ON Clients (f_folder);
CREATE INDEX ixClientsCreateDate ON Clients (f_createDate);
-- the period of the client reports with the client's number: who may see a
-- client is found without reading the client's row
CREATE INDEX ixClientsCreateDateNumber ON Clients (f_createDate, f_InternalId);
-- the relations reports find a client's short name by his number in the index
CREATE INDEX ixClientsNumberShortName ON Clients (f_InternalId, f_ShortName);
-- a user's folder list checks the folder of each of his clients in the index
CREATE INDEX ixClientsNumberFolder ON Clients (f_InternalId, f_folder);
CREATE INDEX ixContactsClient ON Contacts (f_Client);
CREATE INDEX ixBangsClient ON Bangs (f_Client);
CREATE INDEX ixFilesClient ON Files (f_Client);
CREATE INDEX ixRelFilesRel ON RelFiles (f_Rel);
CREATE INDEX ixOtherListClientTypeValue ON OtherList (f_Client, f_Type, f_Value);
CREATE INDEX ixSaleProductsSale ON SaleProducts (f_Sale);
CREATE INDEX ixProductsGroup ON Products (f_Group);
CREATE INDEX ixProductOperationsProd ON ProductOperations (f_prod);
CREATE INDEX ixPaysSale ON Pays (f_Sale);
CREATE INDEX ixHistoryJournalDateTime ON HistoryJournal (f_dateTime);
CREATE INDEX ixHelpId2 ON Help (f_id2);
CREATE INDEX ixUsersLogin ON Users (f_Login);
CREATE INDEX ixClientSampleSample ON ClientSample (f_sample);

-- the identifier that matches a product to a row of an imported workbook
CREATE INDEX ixProductsIdentNum ON Products (f_IdentNum);
-- the product reports find a sale line's product by its name
CREATE INDEX ixProductsName ON Products (f_Name);

-- the clients nobody is listed for in ClientUsers (open to every user), kept
-- by the triggers below: a user's list is his own openings and these, found
-- without reading every client of the file
CREATE TABLE UnlistedClients (
  f_client INTEGER NOT NULL PRIMARY KEY     -- Clients.f_InternalId
) WITHOUT ROWID;

CREATE TRIGGER trUnlistedClientAdded AFTER INSERT ON Clients WHEN NEW.f_InternalId IS NOT NULL BEGIN
  INSERT OR IGNORE INTO UnlistedClients (f_client) SELECT NEW.f_InternalId
    WHERE NOT EXISTS (SELECT 1 FROM ClientUsers WHERE ClientUsers.f_client = NEW.f_InternalId);
END;

CREATE TRIGGER trUnlistedClientDeleted AFTER DELETE ON Clients BEGIN
  DELETE FROM UnlistedClients WHERE f_client = OLD.f_InternalId
    AND NOT EXISTS (SELECT 1 FROM Clients WHERE Clients.f_InternalId = OLD.f_InternalId);
END;

CREATE TRIGGER trUnlistedClientRenumbered AFTER UPDATE OF f_InternalId ON Clients BEGIN
  DELETE FROM UnlistedClients WHERE f_client = OLD.f_InternalId
    AND NOT EXISTS (SELECT 1 FROM Clients WHERE Clients.f_InternalId = OLD.f_InternalId);
  INSERT OR IGNORE INTO UnlistedClients (f_client) SELECT NEW.f_InternalId
    WHERE NEW.f_InternalId IS NOT NULL
      AND NOT EXISTS (SELECT 1 FROM ClientUsers WHERE ClientUsers.f_client = NEW.f_InternalId);
END;

CREATE TRIGGER trUnlistedClientOpened AFTER INSERT ON ClientUsers BEGIN
  DELETE FROM UnlistedClients WHERE f_client = NEW.f_client;
END;

CREATE TRIGGER trUnlistedClientClosed AFTER DELETE ON ClientUsers BEGIN
  INSERT OR IGNORE INTO UnlistedClients (f_client) SELECT OLD.f_client
    WHERE EXISTS (SELECT 1 FROM Clients WHERE Clients.f_InternalId = OLD.f_client)
      AND NOT EXISTS (SELECT 1 FROM ClientUsers WHERE ClientUsers.f_client = OLD.f_client);
END;

CREATE TRIGGER trUnlistedClientMoved AFTER UPDATE OF f_client ON ClientUsers BEGIN
  DELETE FROM UnlistedClients WHERE f_client = NEW.f_client;
  INSERT OR IGNORE INTO UnlistedClients (f_client) SELECT OLD.f_client
    WHERE EXISTS (SELECT 1 FROM Clients WHERE Clients.f_InternalId = OLD.f_client)
      AND NOT EXISTS (SELECT 1 FROM ClientUsers WHERE ClientUsers.f_client = OLD.f_client);
END;

-- imports cut short: how far the run with this digest of its rows got
CREATE TABLE ImportRuns (
  f_id INTEGER PRIMARY KEY AUTOINCREMENT,
  f_Key TEXT UNIQUE,
  f_Done INTEGER NOT NULL DEFAULT 0
);
