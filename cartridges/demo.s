| The demo cartridge: a 32 x 32 bitmap moving right under a diamond scaled
| up twice, over a dark blue background. The vertical-blank handler counts
| frames, rebuilds the object list and moves the bitmap 2 pixels a frame.

	.equ	COUNTER,	0x000F00	| frames seen by the handler (long)
	.equ	LIST,		0x001000	| the object list in RAM
	.equ	BITMAP_DATA,	0x010000	| 32 x 32 pixels, 16 bits each
	.equ	SPRITE_DATA,	0x011000	| 8 x 8 pixels, 16 bits each

	.equ	BACKGROUND,	0x0010
	.equ	DIAMOND,	0xFFE0

| Line-buffer x of screen column 0, and the half-line of output line 0.
	.equ	X_ORIGIN,	28
	.equ	Y_ORIGIN,	66

	.equ	BITMAP_X,	100		| screen column at frame 0
	.equ	BITMAP_LINE,	100
	.equ	SPRITE_X,	140
	.equ	SPRITE_LINE,	108

	.include "object_list.inc"

	.text
	.globl	start
	.org	0x2000
start:
	move.w	#0x2700, %sr
	lea	0x1FFFF0, %sp
	move.l	#vblank, 0x100			| level 2 arrives with vector 64

	| Bitmap pixel (x, y): red x, green 2y, blue 31.
	lea	BITMAP_DATA, %a0
	move.w	#0x001F, %d3
	moveq	#31, %d1
1:	move.w	%d3, %d0
	moveq	#31, %d2
2:	move.w	%d0, (%a0)+
	add.w	#0x0800, %d0
	dbra	%d2, 2b
	add.w	#0x0040, %d3
	dbra	%d1, 1b

	lea	sprite(%pc), %a1
	lea	SPRITE_DATA, %a0
	moveq	#63, %d0
3:	move.w	(%a1)+, (%a0)+
	dbra	%d0, 3b

	move.l	#0, COUNTER
	bsr.s	build_list

	move.w	#BACKGROUND, 0xF0005A
	move.w	#600, 0xF00040			| VBB
	move.w	#600, 0xF00048			| VDE: 239 lines
	move.w	#0x0087, 0xF00028		| VMODE: RGB16 with background
	move.w	#0, 0xF00022			| OLP high half
	move.w	#LIST, 0xF00020			| OLP low half
	move.w	#1, 0xF000E0			| vertical-blank interrupt on
	move.w	#0x2000, %sr
idle:
	bra.s	idle

vblank:
	movem.l	%d0/%a0-%a1, -(%sp)
	move.w	#0, 0xF000E2			| clear the latches
	addq.l	#1, COUNTER
	bsr.s	build_list
	movem.l	(%sp)+, %d0/%a0-%a1
	rte

| Copies the list into RAM (the renderer advances the scaled object's
| fields) and places the bitmap at column 100 + (2 x frames mod 256).
build_list:
	lea	list_template(%pc), %a0
	lea	LIST, %a1
	moveq	#(list_end - list_template) / 2 - 1, %d0
4:	move.w	(%a0)+, (%a1)+
	dbra	%d0, 4b
	move.l	COUNTER, %d0
	add.w	%d0, %d0
	and.w	#0x00FF, %d0
	add.w	#0xC000 + X_ORIGIN + BITMAP_X, %d0	| PITCH 1, 16 bits per pixel
	move.w	%d0, LIST + 14			| the bitmap's XPOS
	rts

	.balign	8
list_template:
	| LIST + 0x00: the bitmap
	phrase1	0, Y_ORIGIN + 2 * BITMAP_LINE, 32, LIST + 0x20, BITMAP_DATA
	phrase2	X_ORIGIN + BITMAP_X, 4, 1, 8, 8, 0
	.long	0, 0, 0, 0
	| LIST + 0x20: the diamond, 8 x 8 shown 16 x 16, 0 transparent
	phrase1	1, Y_ORIGIN + 2 * SPRITE_LINE, 8, LIST + 0x40, SPRITE_DATA
	phrase2	X_ORIGIN + SPRITE_X, 4, 1, 2, 2, 1
	phrase3	64, 64, 32
	.long	0, 0
	| LIST + 0x40: stop
	.long	0, 4
list_end:

sprite:
	.word	0, 0, 0, DIAMOND, DIAMOND, 0, 0, 0
	.word	0, 0, DIAMOND, DIAMOND, DIAMOND, DIAMOND, 0, 0
	.word	0, DIAMOND, DIAMOND, DIAMOND, DIAMOND, DIAMOND, DIAMOND, 0
	.word	DIAMOND, DIAMOND, DIAMOND, DIAMOND, DIAMOND, DIAMOND, DIAMOND, DIAMOND
	.word	DIAMOND, DIAMOND, DIAMOND, DIAMOND, DIAMOND, DIAMOND, DIAMOND, DIAMOND
	.word	0, DIAMOND, DIAMOND, DIAMOND, DIAMOND, DIAMOND, DIAMOND, 0
	.word	0, 0, DIAMOND, DIAMOND, DIAMOND, DIAMOND, 0, 0
	.word	0, 0, 0, DIAMOND, DIAMOND, 0, 0, 0
