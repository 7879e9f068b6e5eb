/* The DOS program as an MZ .EXE without relocations: a 32-byte header, the code segment
   (the start first, at offset 0), then the data segment, which the header names as the stack
   segment; the start code sets DS and ES from it. Every address is an offset in its own
   segment, so both start at 0. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS
{
  .header 0 : AT(0) {
    SHORT(0x5A4D)                                  /* "MZ" */
    SHORT(quorlith_file_size % 512)                /* bytes in the last page */
    SHORT((quorlith_file_size + 511) / 512)        /* pages of 512 bytes */
    SHORT(0)                                       /* relocations */
    SHORT(2)                                       /* header paragraphs */
    SHORT(0)                                       /* paragraphs needed past the image */
    SHORT(0xFFFF)                                  /* paragraphs wanted past the image */
    SHORT(quorlith_code_paragraphs)                /* SS, relative to the image */
    SHORT(quorlith_start_stack + 512)              /* SP */
    SHORT(0)                                       /* checksum */
    SHORT(0)                                       /* IP */
    SHORT(0)                                       /* CS, relative to the image */
    SHORT(0x1C)                                    /* where relocations would stand */
    SHORT(0)                                       /* overlay */
    LONG(0)
  }
  .text 0 : AT(0x20) {
    KEEP(*(.text.start))
    *(.text .text.*)
    . = ALIGN(16);
  }
  quorlith_code_paragraphs = SIZEOF(.text) / 16;
  .data 0 : AT(0x20 + SIZEOF(.text)) {
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    *(.data .data.*)
    . = ALIGN(16);
  }
  quorlith_file_size = 0x20 + SIZEOF(.text) + SIZEOF(.data);
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) }
}
