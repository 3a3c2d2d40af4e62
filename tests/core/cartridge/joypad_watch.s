| A cartridge that watches joypad 1: it selects the four rows of its
| matrix and, for as long as it runs, ORs every input it sees pressed into
| the word at 0x1002 (the rows' lines in bits 8 to 11, their buttons in bits
| 0 and 1) and counts its passes in the long at 0x1004.
	.text
	.org	0x2000
	.globl	start
start:
	lea	0x100000, %sp
	clr.l	0x1000
	clr.l	0x1004
	move.w	#0x00F0, 0xF14000	| JOYSTICK: joypad 1's four rows
watch:
	move.w	0xF14000, %d0		| the rows' lines, active low
	not.w	%d0
	and.w	#0x0F00, %d0
	move.w	0xF14002, %d1		| JOYBUTS: the rows' buttons, active low
	not.w	%d1
	and.w	#0x0003, %d1
	or.w	%d1, %d0
	or.w	%d0, 0x1002
	addq.l	#1, 0x1004
	bra.s	watch
