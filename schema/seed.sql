-- Орванта: rows every new database starts with.
-- The administrator account is not here: the program creates it with a
-- salted password hash when it makes a new database.

-- settings record: schema version, login window lists the logins
INSERT INTO Reg (f_version, f_ShowLogins) VALUES (100001, 0);

-- system switches: automatic numbering and automatic creation of documents off
INSERT INTO SysParam (f_AvtonumDoc, f_avtodoccreate) VALUES (0, 0);

-- reference lists. The program addresses them by these fixed numbers, so the
-- key of each row is its list number.
INSERT INTO Collections (f_Id, f_Name) VALUES (1, 'Вид деятельности');
INSERT INTO Collections (f_Id, f_Name) VALUES (3, 'Должность');
INSERT INTO Collections (f_Id, f_Name) VALUES (4, 'Страна');
INSERT INTO Collections (f_Id, f_Name) VALUES (5, 'Улица');
INSERT INTO Collections (f_Id, f_Name) VALUES (6, 'Населенный пункт');
INSERT INTO Collections (f_Id, f_Name) VALUES (7, 'Область (республика, округ, край)');
INSERT INTO Collections (f_Id, f_Name) VALUES (8, 'Район');
INSERT INTO Collections (f_Id, f_Name) VALUES (10, 'Тип клиента');
INSERT INTO Collections (f_Id, f_Name) VALUES (11, 'Тип отношения');
INSERT INTO Collections (f_Id, f_Name) VALUES (12, 'Оплата');
INSERT INTO Collections (f_Id, f_Name) VALUES (13, 'Группа товаров');
INSERT INTO Collections (f_Id, f_Name) VALUES (14, 'Количество сотрудников');
INSERT INTO Collections (f_Id, f_Name) VALUES (15, 'Откуда узнали');
INSERT INTO Collections (f_Id, f_Name) VALUES (16, 'Валюта');
INSERT INTO Collections (f_Id, f_Name) VALUES (17, 'Способ контакта');
INSERT INTO Collections (f_Id, f_Name) VALUES (18, 'Единица измерения');
INSERT INTO Collections (f_Id, f_Name) VALUES (19, 'Этап');
INSERT INTO Collections (f_Id, f_Name) VALUES (20, 'Способ оплаты');
-- the names of lists 22 and 23 must stay exactly so: the upgrade adds a list
-- by these names when it finds none
INSERT INTO Collections (f_Id, f_Name) VALUES (22, 'Основание контакта');
INSERT INTO Collections (f_Id, f_Name) VALUES (23, 'Тип затрат');
INSERT INTO Collections (f_Id, f_Name) VALUES (77, 'Основание в род.п.');
INSERT INTO Collections (f_Id, f_Name) VALUES (101, 'Статус документа');
-- client state: no fixed number, takes the next free key (102), as the upgrade would give it
INSERT INTO Collections (f_Name) VALUES ('Состояние клиента');

-- sale results, f_Index = Sales.f_CloseResult (the names are rewritten at every start)
INSERT INTO SaleResult (f_Index, f_Name) VALUES (0, 'Открыта / заинтересованность');
INSERT INTO SaleResult (f_Index, f_Name) VALUES (1, 'Закрыта: оплата');
INSERT INTO SaleResult (f_Index, f_Name) VALUES (2, 'Закрыта: отказ');

-- sale states, f_Index = Sales.f_CloseState (3 is not used)
INSERT INTO CloseStates (f_Index, f_Name) VALUES (0, 'Открыта');
INSERT INTO CloseStates (f_Index, f_Name) VALUES (1, 'Закрыта (оплата)');
INSERT INTO CloseStates (f_Index, f_Name) VALUES (2, 'Заинтересованность');
INSERT INTO CloseStates (f_Index, f_Name) VALUES (4, 'Оплачено без отгрузки');
INSERT INTO CloseStates (f_Index, f_Name) VALUES (5, 'Оплачено частично без отгрузки');
INSERT INTO CloseStates (f_Index, f_Name) VALUES (6, 'Оплачено с отгрузкой');
INSERT INTO CloseStates (f_Index, f_Name) VALUES (7, 'Оплачено частично с отгрузкой');
INSERT INTO CloseStates (f_Index, f_Name) VALUES (8, 'Отгружено без оплаты');
INSERT INTO CloseStates (f_Index, f_Name) VALUES (9, 'Предзаказ');

-- DocTypes starts empty: no document type names are defined for it.
