| A cartridge that never lets its 68000 slice end: it writes 0xBEEF into
| word 5 of the EEPROM, leaves "STUK" at 0x1000, then restarts a
| 65535 x 65535 pattern fill on one pixel for ever.
	.text
	.org	0x2000
	.globl	start
start:
	lea	0x100000, %sp
	| EEPROM: select, then WRITE of word 5 (1 01 000101) and the data,
	| 25 bits, most significant first, each written with its clock.
	tst.w	0xF15000
	move.l	#0x0145BEEF, %d0
	moveq	#24, %d1
eeprom_bit:
	move.l	%d0, %d2
	lsr.l	%d1, %d2
	and.w	#1, %d2
	move.w	%d2, 0xF14800
	dbra	%d1, eeprom_bit
	move.l	#0x5354554B, 0x1000	| "STUK"
	| Blitter: A1 at 0x100000, 16-bit pixels, width 1, pixel pointer
	| advanced by A1_INC, which stays 0: every pixel lands on the same word.
	move.l	#0x100000, 0xF02200	| A1_BASE
	move.l	#0x00030020, 0xF02204	| A1_FLAGS
	move.l	#0xFFFFFFFF, 0xF0223C	| B_COUNT: 65535 lines of 65535 pixels
	move.l	#0x12345678, 0xF02268	| B_PATD
	move.l	#0x12345678, 0xF0226C
fill:
	move.l	#0x00010000, 0xF02238	| B_CMD: PATDSEL, starts the blit
	bra.s	fill
