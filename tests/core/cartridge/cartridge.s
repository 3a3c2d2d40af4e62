| A tiny cartridge: the entry point at 0x802000 leaves a known pattern in
| main RAM, calls a routine that it copied into RAM through the RAM
| mirror, then counts in RAM for as long as it runs.
	.text
	.org	0x2000
	.globl	start
start:
	lea	0x100000, %sp
	lea	0x1000, %a0
	move.l	#0x56454C4C, (%a0)+	| "VELL"
	move.w	#0x4943, (%a0)+		| "IC"
	move.b	#0x4F, (%a0)+		| "O"
	move.b	#0x52, (%a0)+		| "R"
	lea	ram_routine(%pc), %a1
	lea	0x2000, %a2
	moveq	#(ram_routine_end - ram_routine) / 2 - 1, %d0
copy:
	move.w	(%a1)+, (%a2)+
	dbra	%d0, copy
	jsr	0x202000
count:
	addq.l	#1, 0x1010
	bra.s	count

ram_routine:
	move.l	#0x12345678, 0x1008
	rts
ram_routine_end:
