// The application generator: a would-be member of ZULK answers the form and gets an ANSI-art
// application file to upload to the group's board. Its routines and globals, declared here for
// the tests; main.cpp only starts `appgen::main` on the PC.
#pragma once

#include <cstdint>

namespace appgen {

// The screens and constants, compiled in from assets/.
extern const std::uint8_t formscr[8000];  // the form, 80 x 50 cells
extern const std::uint8_t adscr[8000];    // the closing advertisement, 80 x 50 cells
extern const char titlestr[55];           // the graphics title's line of text
extern const char credit[10];             // the author's credit under the advertisement
extern const char boardphone[15];         // the board's number, in the file's trailer
// The credit polygons, x and y for each point; every list ends with its first point again.
extern const std::int16_t credit1[18];
extern const std::int16_t credit2[22];
extern const std::int16_t credit3[20];
extern const std::int16_t credit4[8];  // the counter of the third letter
extern const std::int16_t credit5[12];
extern const std::int16_t credit6[8];  // the counter of the fourth letter
extern const std::int16_t credit7[30];

// The DOS screen as the program found it (rows 1-25) and its cursor, kept for the slide back.
extern std::uint8_t dosscr[4000];
extern std::int16_t savex, savey;

// The horizontal radius of the title's pulsing ellipse.
extern std::int16_t r;

// The applicant's answers, each with the room the form gives it (terminator included).
struct answers {
  char handle[20];
  char realname[40];
  char voicenum[30];
  char datanum[30];
  char address[50];
  char city[60];
  char applying[60];
  char modem[10];
  char groups[20];
  char comments1[60];
  char comments2[60];
};

// The name the application is saved under: a whole 8.3 name and its terminator.
inline constexpr int fname_size = 13;

// The program: slide out, graphics title, form, advertisement, slide back in.
void main();

// 1 slides the DOS screen out, 2 slides it back in; any other value does nothing.
void slidescr(std::int16_t direction);

// The graphics title, until a key; after a graphics error it ends the program with status 255.
void gtitle();
void drawcredit();
void drawlogo();
void pulse();

// The closing advertisement, until a key.
void advert();

// The form and the file-name dialog; writes the application file.
void appform();

// Writes the application file `fname`, replacing one of that name. False when it could not be
// created or written; nothing of it is then left behind.
bool writeapp(const char* fname, const answers& a);

}  // namespace appgen
