// The lookup tables: categories, companies, teams and grades.
//
// Maintenance browsers (the main menu calls them; a card form calls them in select mode), the
// record forms they add, change and delete through, the pick lists that only pick, and the
// criterion pop-ups that ask for a team, category or company.
#pragma once

// Maintenance browsers.
void ENTERCATS();
void ENTERCOMPANY();
void ENTERTEAMS();
void ENTERGRADES();

// Record forms: called with REQUEST 1 (add), 2 (change) or 3 (delete) and the record in the
// file's buffer; REQUEST is 0 afterwards when the file was written.
void TEAMNAME();
void COMPANYNAME();
void CATEGORYNAME();
void GRADENAME();
