// The application generator's one module: the run sequence, the slides, the graphics title,
// the advertisement, the form with its file-name dialog, and the application file.
#include "appgen/appgen.h"

#include <cstdio>

#include "dos/console.h"
#include "dos/files.h"
#include "dos/program.h"
#include "pc/regs.h"
#include "rtl/console/console_lib.h"
#include "rtl/graphics/graphics_lib.h"

namespace appgen {

// The program calls its libraries as the period program did, unqualified.
using namespace pc;
using namespace dos;
using namespace rtl;

std::uint8_t dosscr[4000];
std::int16_t savex, savey;
std::int16_t r;

namespace {

// Reads one key without echo and discards it, the scan code of an extended key included, so
// that no half of it is left for the next read.
void discardkey() {
  if (getch() == 0) getch();
}

// Standard input is a file (redirected), not the console, and it has been read to its end:
// no other answer can come. Asked of DOS: device information, then input status, of handle 0.
bool stdin_at_end() {
  Regs regs;
  regs.set_ax(0x4400);
  regs.set_bx(0);
  int86(0x21, regs);
  if (regs.carry || (regs.dx() & 0x80) != 0) return false;  // the console: a key can come
  regs.set_ax(0x4406);
  regs.set_bx(0);
  int86(0x21, regs);
  return !regs.carry && regs.al == 0x00;
}

}  // namespace

void main() {
  slidescr(1);
  gtitle();
  appform();
  advert();
  textmode(c80);
  slidescr(2);
}

void slidescr(std::int16_t direction) {
  if (direction == 1) {
    getcells(1, 1, 80, 25, dosscr);
    savex = static_cast<std::int16_t>(wherex());
    savey = static_cast<std::int16_t>(wherey());
    for (int i = 1; i <= 30; i++) {
      clrscr();
      if (i <= 25) putcells(1, i, 80, 25, dosscr);
      delay(25);
    }
  } else if (direction == 2) {
    for (int n = 30; n >= 1; n--) {
      if (n <= 25) putcells(1, n, 80, 25, dosscr);
      delay(25);
    }
    gotoxy(savex, savey);
  }
}

namespace {

// The error path of the graphics title: the library's message, a key, and the end.
[[noreturn]] void graphfail(int errorcode) {
  static char message[128];
  std::snprintf(message, sizeof message, "Graphics error: %s", grapherrormsg(errorcode));
  dos_write(message);
  dos_write("\nPress any key to halt:");
  discardkey();
  dos::exit_shown(255, message);
}

}  // namespace

void gtitle() {
  int gdriver = vga, gmode = vgahi;
  registerbgidriver(egavga_driver);
  int errorcode = registerbgifont(sansserif_font);
  if (errorcode < 0) graphfail(errorcode);
  initgraph(&gdriver, &gmode, "EGAVGA_driver");
  errorcode = graphresult();
  if (errorcode != graph_ok) graphfail(errorcode);
  drawcredit();
  drawlogo();
  pulse();
  closegraph();
}

void drawcredit() {
  settextstyle(sans_serif_font, horiz_dir, 2);
  outtextxy(5, 10, titlestr);
  setcolor(7);
  setfillstyle(xhatch_fill, 9);
  fillpoly(9, credit1);
  fillpoly(11, credit2);
  fillpoly(10, credit3);
  fillpoly(6, credit5);
  fillpoly(15, credit7);
  setfillstyle(solid_fill, 0);
  fillpoly(4, credit4);
  fillpoly(4, credit6);
}

// The four letters stand in cells 150 pixels high (y 250-400): Z at x 40-130, U at 140-220,
// L at 400-480 and K at 500-590. The U keeps left of x 199 and the L right of x 401, where the
// pulse's widest ellipse runs, so that its black trail never bites them.
void drawlogo() {
  setfillstyle(solid_fill, 2);
  setcolor(2);
  // Z: a block, closed as two triangles on its diagonal.
  line(40, 250, 130, 250);
  line(130, 250, 40, 400);
  line(40, 400, 40, 250);
  floodfill(45, 260, 2);
  line(130, 250, 130, 400);
  line(130, 400, 40, 400);
  floodfill(125, 390, 2);
  // U: a block rounded below by two quarter slices.
  bar(140, 250, 198, 350);
  pieslice(190, 350, 180, 270, 50);
  pieslice(150, 350, 270, 360, 50);
  // L: a wedge.
  line(404, 250, 404, 400);
  line(404, 400, 480, 400);
  line(480, 400, 404, 250);
  floodfill(410, 390, 2);
  // K: a block.
  bar(500, 250, 590, 400);

  setfillstyle(solid_fill, 0);
  setcolor(0);
  // Z's two counters, cut along its diagonal.
  line(40, 340, 95, 284);
  line(130, 310, 75, 366);
  // U's inner stroke, round at its foot.
  line(170, 250, 170, 343);
  pieslice(170, 343, 180, 270, 7);
  pieslice(170, 343, 270, 360, 7);
  // K's arms, cut apart.
  line(590, 255, 535, 325);
  line(535, 325, 590, 395);
}

void pulse() {
  r = 100;
  for (;;) {
    if (kbhit()) break;
    setcolor(1);
    ellipse(300, 300, 0, 360, r, 75);
    ellipse(300, 300, 0, 360, r - 1, 75);
    setcolor(0);
    ellipse(300, 300, 0, 360, r + 1, 75);
    r--;
    if (r == 1) {
      while (r < 75 && !kbhit()) {
        setcolor(1);
        ellipse(300, 300, 0, 360, r, 75);
        ellipse(300, 300, 0, 360, r + 1, 75);
        setcolor(0);
        ellipse(300, 300, 0, 360, r - 1, 75);
        r++;
      }
    }
  }
  discardkey();
}

void advert() {
  window(1, 1, 80, 50);
  clrscr();
  setcursortype(CursorType::hidden);
  putcells(1, 1, 80, 50, adscr);
  while (!kbhit()) {
    textcolor(random_number() % 16);
    gotoxy(33, 47);
    cputs("Press any key...");
    gotoxy(70, 50);
    cputs(credit);
    delay(10);
  }
  discardkey();
}

namespace {

// Letters a to z become A to Z; every other byte stays as it is.
void upcase(char* s) {
  for (; *s != '\0'; s++)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

}  // namespace

void appform() {
  answers a{};
  char fname[fname_size] = "";

  textmode(c4350);
  clrscr();
  putcells(1, 1, 80, 50, formscr);
  textcolor(15);

  gotoxy(20, 10);
  getline(a.handle, sizeof a.handle);
  gotoxy(18, 11);
  getline(a.realname, sizeof a.realname);
  gotoxy(53, 10);
  getline(a.voicenum, sizeof a.voicenum);
  gotoxy(53, 11);
  getline(a.datanum, sizeof a.datanum);
  gotoxy(21, 13);
  getline(a.address, sizeof a.address);
  gotoxy(27, 14);
  getline(a.city, sizeof a.city);
  gotoxy(26, 18);
  getline(a.applying, sizeof a.applying);
  gotoxy(26, 19);
  getline(a.modem, sizeof a.modem);
  gotoxy(50, 19);
  getline(a.groups, sizeof a.groups);
  gotoxy(23, 20);
  getline(a.comments1, sizeof a.comments1);
  gotoxy(23, 21);
  getline(a.comments2, sizeof a.comments2);

  window(11, 6, 68, 22);
  bool accepted = false;
  for (;;) {
    clrscr();
    if (accepted) {
      if (writeapp(fname, a)) break;
      // Nothing was written: say so above the prompt and ask for another name. Once the input
      // has ended no other name can come.
      accepted = false;
      if (stdin_at_end()) {
        cprintf("     No application written: cannot save as \"%s\".", fname);
        dos::exit(1, "no application written: the input ended before a name it could be saved as");
      }
      static char refused[80];
      std::snprintf(refused, sizeof refused, "Cannot save as \"%s\": try another name.", fname);
      cprintf("     %s", refused);
      report_shown(refused);
      gotoxy(1, 1);
    }
    cputs("\n\n     Filename to save application as: ");
    getline(fname, sizeof fname);
    upcase(fname);
    if (!dos::exists(fname)) {
      accepted = true;
      continue;
    }
    cputs("\r     File exists, kill the original? (y/N) ");
    const int key = getche();
    if (key == 0) getch();  // the scan code of an extended key, no answer either
    if (key == 'Y' || key == 'y') accepted = true;
  }
}

namespace {

// Writes `n` copies of byte `ch`.
void putrun(int fp, char ch, int n) {
  for (int i = 0; i < n; i++) dos::write_text(fp, &ch, 1);
}

}  // namespace

bool writeapp(const char* fname, const answers& a) {
  const int fp = dos::create_text(fname);
  if (fp < 0) return false;

  dos::write_text(fp, "\033[0;1;34m\332");
  putrun(fp, '\304', 76);
  dos::write_text(fp, "\277\n");
  dos::write_text(fp,
                  "\263 \260\260\260\261\261\261\262\262\262\033[21C\033[37mZULK Application"
                  "\033[19C\033[34m\262\262\262\261\261\261\260\260\260 \263\n");
  dos::write_text(fp, "\300");
  putrun(fp, '\304', 76);
  dos::write_text(fp, "\331\n");
  dos::write_text(fp, "\t\t   Application Filename: \033[37m ");
  dos::write_text(fp, fname);
  dos::write_text(fp, "\n\n");

  dos::write_text(fp, "\033[34m  Handle: \033[37m");
  dos::write_text(fp, a.handle);
  dos::write_text(fp, "\n\033[34m  Real Name: \033[37m");
  dos::write_text(fp, a.realname);
  dos::write_text(fp, "\n\n");

  dos::write_text(fp, "\033[34m  Voice #: \033[37m");
  dos::write_text(fp, a.voicenum);
  dos::write_text(fp, "\n\033[34m  Data  #: \033[37m");
  dos::write_text(fp, a.datanum);
  dos::write_text(fp, "      \033[34mModem Speed: \033[37m");
  dos::write_text(fp, a.modem);
  dos::write_text(fp, " \n\n");

  dos::write_text(fp, "\033[34m  Address: \033[37m");
  dos::write_text(fp, a.address);
  dos::write_text(fp, "  \n\033[34m           \033[37m");
  dos::write_text(fp, a.city);
  dos::write_text(fp, "  \n\n");

  dos::write_text(fp, "\033[34m  Applying for: \033[37m");
  dos::write_text(fp, a.applying);
  dos::write_text(fp, "\n\033[34m  Also a member of: \033[37m");
  dos::write_text(fp, a.groups);
  dos::write_text(fp, "\n\n");

  dos::write_text(fp, "\033[34m  Comments: \033[37m");
  dos::write_text(fp, a.comments1);
  dos::write_text(fp, "\n\033[37m            ");
  dos::write_text(fp, a.comments2);
  dos::write_text(fp, "\n\n\n");

  dos::write_text(fp, "\033[30m   \372 \372\372 \304\304\304   \033[0;31m\304\304\304\304  ");
  putrun(fp, '\304', 9);
  dos::write_text(fp, " \033[1mThe Quelmar Vaults \033[0;31m");
  putrun(fp, '\304', 9);
  dos::write_text(fp, "  \304\304\304\304   \033[1;30m\304\304\304 \372\372 \372");
  putrun(fp, ' ', 37);
  dos::write_text(fp, "\033[0m");
  dos::write_text(fp, boardphone);
  dos::write_text(fp, "\n");

  // A write that failed (a full disk) leaves no cut-off file behind.
  if (!dos::close(fp)) {
    dos::remove(fname);
    return false;
  }
  return true;
}

}  // namespace appgen
