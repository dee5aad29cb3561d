/* Added to the default linker script (given with -T, which INSERT keeps in use): the unwind tables that libgcc's objects
   carry are dropped, since kelvatry.exe never unwinds (no exceptions, and its
   own start-up registers no frames). Rules inserted before .text take
   precedence over the default script's. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame*) }
}
INSERT BEFORE .text;
