// Native half of Tie::Hash::MatchGroups: a tied hash whose every operation
// goes to the named-buffer interface of the engine behind the current match.
// Nothing is stored; the tie object is a blessed scalar holding the mode.
#define PERL_NO_GET_CONTEXT
#include <EXTERN.h>
#include <perl.h>
#include <XSUB.h>

#include <cstdint>

namespace {

// Alias values of the six hash operations: argument count (object
// included) in the top byte, what the operation does with the hash, and
// the engine's action flag in the low byte.
constexpr std::uint32_t modifies = 0x80000;   // needs a match, else "read-only"
constexpr std::uint32_t drops_result = 0x40000;

constexpr I32 hash_op(std::uint32_t args, std::uint32_t bits, std::uint32_t action)
{
    return static_cast<I32>(args << 24 | bits | action);
}

static_assert(hash_op(1, modifies | drops_result, RXapif_CLEAR) == 0x010C0008);
static_assert(hash_op(3, modifies | drops_result, RXapif_STORE) == 0x030C0002);
static_assert(hash_op(2, modifies, RXapif_DELETE) == 0x02080004);

constexpr I32 first_key = 0;
constexpr I32 next_key = 1;

// The regex of the most recent successful match in the dynamic scope.
REGEXP *current_regex(pTHX)
{
    return PL_curpm ? PM_GETRE(PL_curpm) : nullptr;
}

const char *hash_op_params(I32 expected)
{
    switch (expected) {
    case 2: return "$key";
    case 3: return "$key, $value";
    default: return "";
    }
}

XS(xs_hash_op)
{
    dXSARGS;
    const auto alias = static_cast<std::uint32_t>(XSANY.any_i32);
    const auto expected = static_cast<I32>(alias >> 24);
    REGEXP *rx = current_regex(aTHX);
    if (items != expected)
        croak_xs_usage(cv, hash_op_params(expected));
    if (!rx || !SvROK(ST(0))) {
        if (alias & modifies)
            croak_no_modify();
        ST(0) = &PL_sv_undef;
        XSRETURN(1);
    }
    const U32 flags = static_cast<U32>(SvUV(SvRV(ST(0))));
    SV *key = items >= 2 ? ST(1) : nullptr;
    SV *value = items >= 3 ? ST(2) : nullptr;
    PL_stack_sp = PL_stack_base + ax - 1;
    SV *result = RX_ENGINE(rx)->named_buff(aTHX_ rx, key, value, flags | (alias & 0xff));
    if (alias & drops_result) {
        SvREFCNT_dec(result);
        XSRETURN_EMPTY;
    }
    ST(0) = result ? sv_2mortal(result) : &PL_sv_undef;
    XSRETURN(1);
}

XS(xs_iterate)
{
    dXSARGS;
    const bool next = XSANY.any_i32 == next_key;
    if (items != (next ? 2 : 1))
        croak_xs_usage(cv, next ? "$lastkey" : "");
    REGEXP *rx = current_regex(aTHX);
    if (!rx || !SvROK(ST(0))) {
        ST(0) = &PL_sv_undef;
        XSRETURN(1);
    }
    const U32 flags = static_cast<U32>(SvUV(SvRV(ST(0))));
    SV *last = next ? ST(1) : nullptr;
    PL_stack_sp = PL_stack_base + ax - 1;
    SV *key = RX_ENGINE(rx)->named_buff_iter(aTHX_ rx, last,
                                             flags | (next ? RXapif_NEXTKEY : RXapif_FIRSTKEY));
    ST(0) = key ? sv_2mortal(key) : &PL_sv_undef;
    XSRETURN(1);
}

XS(xs_tiehash)
{
    dXSARGS;
    if (items < 1)
        croak_xs_usage(cv, "package, ...");
    const char *package = SvPV_nolen(ST(0));
    U32 mode = RXapif_ONE;
    // Option pairs; a trailing key without a value is ignored.
    for (I32 i = 1; i + 1 < items; i += 2) {
        STRLEN len;
        const char *key = SvPV(ST(i), len);
        if (len == 3 && memEQ(key, "all", 3))
            mode = SvTRUE(ST(i + 1)) ? RXapif_ALL : RXapif_ONE;
    }
    SV *object = newSV_type(SVt_IV);
    sv_setuv(newSVrv(object, package), mode);
    ST(0) = sv_2mortal(object);
    XSRETURN(1);
}

// The glob behind the argument: a glob itself or a reference to one.
GV *glob_argument(pTHX_ SV *arg)
{
    if (isGV_with_GP(arg))
        return reinterpret_cast<GV *>(arg);
    if (SvROK(arg) && isGV_with_GP(SvRV(arg)))
        return reinterpret_cast<GV *>(SvRV(arg));
    croak("Tie::Hash::MatchGroups::_tie_it: the argument is not a glob");
}

XS(xs_tie_it)
{
    dXSARGS;
    if (items != 1)
        croak_xs_usage(cv, "sv");
    GV *gv = glob_argument(aTHX_ ST(0));
    HV *hash = GvHVn(gv);
    const U32 mode = *GvNAME(gv) == '-' ? RXapif_ALL : RXapif_ONE;
    SV *object = newSV_type(SVt_IV);
    SvRV_set(object, newSVuv(mode));
    SvROK_on(object);
    sv_bless(object, GvSTASH(CvGV(cv)));
    // A second tie of the same hash replaces the first.
    sv_unmagic(MUTABLE_SV(hash), PERL_MAGIC_tied);
    sv_magic(MUTABLE_SV(hash), object, PERL_MAGIC_tied, nullptr, 0);
    SvREFCNT_dec(object);
    XSRETURN_EMPTY;
}

XS(xs_flags)
{
    dXSARGS;
    SP -= items;
    mXPUSHu(RXapif_ONE);
    mXPUSHu(RXapif_ALL);
    PUTBACK;
}

void register_aliased(pTHX_ const char *name, XSUBADDR_t fn, I32 alias)
{
    CV *sub = Perl_newXS_deffile(aTHX_ name, fn);
    CvXSUBANY(sub).any_i32 = alias;
}

} // namespace

XS_EXTERNAL(boot_Tie__Hash__MatchGroups)
{
    dXSBOOTARGSXSAPIVERCHK;
    PERL_UNUSED_VAR(items);
    Perl_newXS_deffile(aTHX_ "Tie::Hash::MatchGroups::_tie_it", xs_tie_it);
    Perl_newXS_deffile(aTHX_ "Tie::Hash::MatchGroups::TIEHASH", xs_tiehash);
    register_aliased(aTHX_ "Tie::Hash::MatchGroups::CLEAR", xs_hash_op,
                     hash_op(1, modifies | drops_result, RXapif_CLEAR));
    register_aliased(aTHX_ "Tie::Hash::MatchGroups::DELETE", xs_hash_op, hash_op(2, modifies, RXapif_DELETE));
    register_aliased(aTHX_ "Tie::Hash::MatchGroups::EXISTS", xs_hash_op, hash_op(2, 0, RXapif_EXISTS));
    register_aliased(aTHX_ "Tie::Hash::MatchGroups::FETCH", xs_hash_op, hash_op(2, 0, RXapif_FETCH));
    register_aliased(aTHX_ "Tie::Hash::MatchGroups::SCALAR", xs_hash_op, hash_op(1, 0, RXapif_SCALAR));
    register_aliased(aTHX_ "Tie::Hash::MatchGroups::STORE", xs_hash_op,
                     hash_op(3, modifies | drops_result, RXapif_STORE));
    register_aliased(aTHX_ "Tie::Hash::MatchGroups::FIRSTKEY", xs_iterate, first_key);
    register_aliased(aTHX_ "Tie::Hash::MatchGroups::NEXTKEY", xs_iterate, next_key);
    Perl_newXS_deffile(aTHX_ "Tie::Hash::MatchGroups::flags", xs_flags);
    Perl_xs_boot_epilog(aTHX_ ax);
}
