/* Taking option arguments one at a time and splitting command strings. */
#ifndef OMBU_BL_ARGS_H
#define OMBU_BL_ARGS_H

#include <string.h>
#include <ombu/bl_def.h>
#include <ombu/bl_str.h>

BL_BEGIN_C

/* Takes "-name", "--name" or "-name=value" (the "=" is overwritten in the
 * argument itself). 1 when one argument was taken, 0 when option parsing
 * should stop (no argument, no leading "-", or "--", which is not taken). */
BL_EXPORT int bl_parse_options(char **opt, char **opt_val, int *argc, char ***argv);

/* Splits args in place into argv (with a null after the last) and stores the
 * count. argv must have room for bl_count_char_in_str(args, ' ') plus the
 * number of quote characters plus 2 pointers. */
BL_EXPORT char **_bl_arg_str_to_array(char **argv, int *argc, char *args);

BL_END_C

/* Splits a copy of args into a stack vector. */
#define bl_arg_str_to_array(argc, args)                                                            \
  _bl_arg_str_to_array((char **)alloca(sizeof(char *) * (bl_count_char_in_str((args), ' ') +       \
                                                         bl_count_char_in_str((args), '"') +       \
                                                         bl_count_char_in_str((args), '\'') + 2)), \
                       (argc), bl_str_alloca_dup(args))

#endif
