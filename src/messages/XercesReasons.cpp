// Polish reasons for Xerces-C's errors: validity (XMLValid::Codes) and
// well-formedness and schema reading (XMLErrs::Codes). Xerces hands the
// values of its message as up to four parameters ({0}..{3}: str1..str4).
// Its datatype errors carry one parameter, the datatype validator's own
// text, which has no code of its own; that text is matched against the
// validator's message forms to translate it.

#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/framework/XMLValidityCodes.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>

#include <algorithm>
#include <regex>
#include <unordered_map>

#include "EngineReasons.h"
#include "ReasonText.h"
#include "TypeWords.h"
#include "ValueHints.h"

namespace zv::messages::detail {

namespace {

using text::Cut;
using text::Fill;
using text::Located;
using text::Trimmed;
using V = XERCES_CPP_NAMESPACE::XMLValid;
using E = XERCES_CPP_NAMESPACE::XMLErrs;
using XE = XERCES_CPP_NAMESPACE::XMLExcepts;

// Sentences for the XercesValidity engine, looked up by Reason and listed by XercesValidityCodes.
// The placeholders {0}..{3} mean str1..str4 by number, not by their place in the sentence. Naming
// a placeholder makes its value mandatory: when the value is empty, Reason returns nothing and the
// engine's own text is kept. An entry that must work without a value has to leave it out of the
// wording, as NoCharDataInCM does.
const std::unordered_map<int, const char*>& ValidityTexts() {
    // Built at the first call, once even with several threads, and kept until the program ends, so
    // the returned reference stays valid. It cannot be merged with ParserTexts, because XMLValid
    // and XMLErrs use the same numbers for different errors. DatatypeError and DisplayErrorMessage
    // are listed here for their codes, but Reason answers them from the text they carry, not with
    // these general sentences.
    static const std::unordered_map<int, const char*> texts = {
        {V::ElementNotDefined, "element '{0}' nie jest zadeklarowany w schemacie"},
        {V::AttNotDefined, "atrybut '{0}' nie jest zadeklarowany w schemacie"},
        {V::NotationNotDeclared, "notacja '{0}' nie jest zadeklarowana"},
        {V::RootElemNotLikeDocType, "element główny różni się od podanego w DOCTYPE"},
        {V::RequiredAttrNotProvided, "brakuje wymaganego atrybutu '{0}'"},
        {V::ElementNotValidForContent,
         "element '{0}' nie może wystąpić w tym miejscu (przed nim brakuje wymaganego elementu, kolejność jest zła albo powtórzeń jest za dużo); kolejność według schematu: {1}"},
        {V::BadIDAttrDefType, "atrybut typu ID musi być #IMPLIED albo #REQUIRED"},
        {V::InvalidEmptyAttValue, "atrybut nie może mieć pustej wartości"},
        {V::ElementAlreadyExists, "element '{0}' jest już zadeklarowany"},
        {V::MultipleIdAttrs, "element '{0}' ma więcej niż jeden atrybut typu ID"},
        {V::ReusedIDValue, "identyfikator '{0}' jest już użyty w dokumencie"},
        {V::IDNotDeclared, "identyfikator '{0}' nie istnieje w dokumencie"},
        {V::UnknownNotRefAttr, "atrybut '{0}' wskazuje niezadeklarowaną notację '{1}'"},
        {V::UndeclaredElemInDocType, "element '{0}' z DOCTYPE nie jest zadeklarowany"},
        {V::EmptyNotValidForContent, "element nie może być pusty; kolejność elementów według schematu: {0}"},
        {V::AttNotDefinedForElement, "atrybut '{0}' jest niedozwolony w elemencie '{1}'"},
        {V::BadEntityRefAttr, "wartość '{0}' atrybutu '{1}' musi wskazywać zewnętrzną encję nieprzetwarzaną"},
        {V::UnknownEntityRefAttr, "atrybut '{0}' wskazuje nieznaną encję '{1}'"},
        {V::ColonNotValidWithNS, "wartość atrybutu typu ID, IDREF, ENTITY albo NOTATION nie może zawierać dwukropka"},
        {V::NotEnoughElemsForCM, "brakuje wymaganego elementu podrzędnego; kolejność według schematu: {0}"},
        {V::NoCharDataInCM, "element może zawierać tylko elementy podrzędne, bez tekstu"},
        {V::DoesNotMatchEnumList, "wartość '{0}' atrybutu '{1}' nie jest żadną z wartości dozwolonych"},
        {V::AttrValNotName, "wartość '{0}' atrybutu '{1}' nie jest poprawną nazwą XML"},
        {V::NoMultipleValues, "atrybut '{0}' nie może mieć kilku wartości"},
        {V::NotSameAsFixedValue, "atrybut '{0}' ma wartość '{1}', a schemat wymaga stałej wartości '{2}'"},
        {V::RepElemInMixed, "element powtarza się w modelu treści mieszanej"},
        {V::FeatureUnsupported, "{0} nie jest obsługiwane"},
        {V::GroupContentRestricted, "'{0}' jest niedozwolone w {1}; dozwolone są element, group, choice, sequence i any"},
        {V::UnknownBaseDatatype, "nie znaleziono typu bazowego '{0}' w definicji '{1}'"},
        {V::NoContentForRef, "deklaracja {0} z odwołaniem (ref) nie może mieć treści"},
        {V::DatatypeError, "wartość nie pasuje do typu określonego w schemacie"},
        {V::ProhibitedAttributePresent, "atrybut '{0}' jest zakazany w tym elemencie"},
        {V::IllegalXMLSpace, "niepoprawna deklaracja xml:space"},
        {V::WrongTargetNamespace, "schemat '{0}' ma inną przestrzeń docelową niż dokument '{1}'"},
        {V::SimpleTypeHasChild, "element '{0}' ma typ prosty i może zawierać tylko tekst, bez elementów podrzędnych"},
        {V::NoDatatypeValidatorForSimpleType, "brak walidatora typu prostego elementu '{0}'"},
        {V::GrammarNotFound, "nie znaleziono schematu dla przestrzeni nazw '{0}'"},
        {V::DisplayErrorMessage, "dokument nie spełnia wymagań schematu"},
        {V::NillNotAllowed, "element '{0}' nie może mieć atrybutu xsi:nil (nie jest nillable)"},
        {V::NilAttrNotEmpty, "element '{0}' oznaczony xsi:nil musi być pusty"},
        {V::FixedDifferentFromActual, "treść elementu '{0}' różni się od wartości stałej wymaganej przez schemat"},
        {V::NoDatatypeValidatorForAttribute, "brak walidatora typu prostego atrybutu '{0}'"},
        {V::GenericError, "błąd podczas czytania schematu"},
        {V::ElementNotQualified, "element '{0}' musi mieć przestrzeń nazw (przedrostek albo domyślną przestrzeń)"},
        {V::ElementNotUnQualified, "element '{0}' nie może mieć przestrzeni nazw"},
        {V::VC_IllegalRefInStandalone, "dokument standalone nie może odwoływać się do zewnętrznej deklaracji encji '{0}'"},
        {V::NoDefAttForStandalone, "w dokumencie standalone atrybut '{0}' elementu '{1}' musi być podany jawnie"},
        {V::NoAttNormForStandalone, "w dokumencie standalone atrybut '{0}' nie może zmieniać się przy normalizacji"},
        {V::NoWSForStandalone, "w dokumencie standalone między elementami deklarowanymi zewnętrznie nie może być białych znaków"},
        {V::VC_EntityNotFound, "nie znaleziono encji '{0}'"},
        {V::PartialMarkupInPE, "niepełny znacznik w encji parametrycznej"},
        {V::DatatypeValidationFailure, "nie udało się sprawdzić wartości '{0}'"},
        {V::UniqueParticleAttributionFail, "typ złożony '{0}' w schemacie nie jest jednoznaczny: składniki '{1}' i '{2}' kolidują"},
        {V::NoAbstractInXsiType, "typ abstrakcyjny '{0}' nie może być użyty w xsi:type"},
        {V::NoDirectUseAbstractElement, "element '{0}' jest abstrakcyjny; użyj elementu z jego grupy podstawień"},
        {V::NoUseAbstractType, "typ elementu '{0}' jest abstrakcyjny; wskaż konkretny typ w xsi:type"},
        {V::BadXsiType, "nie znaleziono typu '{0}' podanego w xsi:type"},
        {V::NonDerivedXsiType, "typ '{0}' podany w xsi:type nie wywodzi się z typu elementu '{1}'"},
        {V::ElemNoSubforBlock, "element '{0}' nie pozwala na podstawienie"},
        {V::TypeNoSubforBlock, "typ złożony '{0}' nie pozwala na podstawienie"},
        {V::AttributeNotQualified, "atrybut '{0}' musi mieć przestrzeń nazw (przedrostek)"},
        {V::AttributeNotUnQualified, "atrybut '{0}' nie może mieć przestrzeni nazw"},
        {V::IC_FieldMultipleMatch, "pole ograniczenia tożsamości wskazuje więcej niż jedną wartość"},
        {V::IC_UnknownField, "nieznane pole ograniczenia tożsamości"},
        {V::IC_AbsentKeyValue, "element '{0}' nie ma wartości klucza"},
        {V::IC_KeyNotEnoughValues, "element '{0}' nie ma wszystkich wartości klucza '{1}'"},
        {V::IC_KeyMatchesNillable, "klucz elementu '{0}' wskazuje element, który może być pusty (nillable)"},
        {V::IC_DuplicateUnique, "w elemencie '{0}' wartość powtarza się, a musi być niepowtarzalna (unique)"},
        {V::IC_DuplicateKey, "w elemencie '{0}' wartość klucza powtarza się, a musi być niepowtarzalna (key)"},
        {V::IC_KeyRefOutOfScope, "odwołanie keyref '{0}' wskazuje klucz spoza swojego zasięgu"},
        {V::IC_KeyNotFound, "odwołanie w elemencie '{0}' nie wskazuje żadnej istniejącej wartości klucza (keyref)"},
        {V::NonWSContent, "w deklaracjach schematu poza appinfo i documentation nie może być tekstu"},
        {V::EmptyElemNotationAttr, "element '{0}' zadeklarowany jako EMPTY ma atrybut '{1}' typu NOTATION"},
        {V::EmptyElemHasContent, "element '{0}' musi być pusty (bez tekstu, komentarzy i spacji)"},
        {V::ElemOneNotationAttr, "element '{0}' ma więcej niż jeden atrybut typu NOTATION"},
        {V::AttrDupToken, "atrybut '{0}' ma powtórzony token '{1}'"},
        {V::ElemChildrenHasInvalidWS, "model treści elementu '{0}' nie dopuszcza zakodowanych białych znaków"},
    };
    return texts;
}

// Sentences for the XercesParser engine, under the same placeholder rules as ValidityTexts. A
// wording may take the values in another order than Xerces numbers them:
// InvalidCharacterInAttrValue shows {1}, the character, before {0}, the attribute. It may also
// name one twice, as UnknownPrefix does to spell out the xmlns attribute that is lacking.
const std::unordered_map<int, const char*>& ParserTexts() {
    // The three XMLException entries make their codes appear in XercesParserCodes. Reason does not
    // fill these general sentences: for such a code it translates the exception's own text, or
    // returns nothing so that ReasonFor shows that text as it is.
    static const std::unordered_map<int, const char*> texts = {
        {E::NotationAlreadyExists, "notacja '{0}' jest już zadeklarowana"},
        {E::AttListAlreadyExists, "atrybut '{0}' elementu '{1}' jest już zadeklarowany"},
        {E::ContradictoryEncoding, "kodowanie '{0}' z deklaracji XML przeczy kodowaniu wykrytemu w pliku; pominięto je"},
        {E::UndeclaredElemInCM, "element '{0}' z modelu treści nie jest zadeklarowany"},
        {E::UndeclaredElemInAttList, "element '{0}' z listy atrybutów nie jest zadeklarowany"},
        {E::XIncludeResourceErrorWarning, "nie można dołączyć dokumentu '{0}'"},
        {E::XIncludeCannotOpenFile, "nie można otworzyć pliku tekstowego '{0}'"},
        {E::XIncludeIncludeFailedResourceError, "nie można dołączyć zasobu '{0}'"},
        {E::FeatureUnsupported, "'{0}' jest niedozwolone w treści simpleType; dozwolone są list, union i restriction"},
        {E::TopLevelNoNameComplexType, "globalny typ złożony musi mieć nazwę"},
        {E::TopLevelNoNameAttribute, "globalny atrybut musi mieć nazwę"},
        {E::NoNameRefAttribute, "deklaracja atrybutu musi mieć name albo ref"},
        {E::NoNameRefElement, "deklaracja elementu musi mieć name albo ref"},
        {E::NoNameRefGroup, "deklaracja grupy musi mieć name albo ref"},
        {E::NoNameRefAttGroup, "deklaracja grupy atrybutów musi mieć name albo ref"},
        {E::AnonComplexTypeWithName, "anonimowy typ złożony w elemencie '{0}' ma nazwę"},
        {E::AnonSimpleTypeWithName, "anonimowy typ prosty w elemencie '{0}' ma nazwę"},
        {E::InvalidElementContent, "treść deklaracji elementu musi mieć postać (annotation?, (simpleType | complexType)?, (unique | key | keyref)*)"},
        {E::SimpleTypeContentError, "niepoprawna treść typu prostego '{0}'; dozwolone są list, union i restriction"},
        {E::ExpectedSimpleTypeInList, "oczekiwano typu prostego w definicji listy typu '{0}'"},
        {E::ListUnionRestrictionError, "niepoprawna treść list, union albo restriction typu '{0}'"},
        {E::SimpleTypeDerivationByListError, "niepoprawna treść definicji listy typu '{0}'"},
        {E::ExpectedSimpleTypeInRestriction, "oczekiwano typu prostego w ograniczeniu typu '{0}'"},
        {E::DuplicateFacet, "ograniczenie '{0}' jest już zdefiniowane"},
        {E::ExpectedSimpleTypeInUnion, "oczekiwano typu prostego w unii typu '{0}'"},
        {E::EmptySimpleTypeContent, "definicja typu prostego jest pusta"},
        {E::InvalidSimpleContent, "oczekiwano restriction albo extension w simpleContent"},
        {E::UnspecifiedBase, "restriction albo extension musi mieć atrybut base"},
        {E::InvalidComplexContent, "oczekiwano restriction albo extension w complexContent"},
        {E::SchemaElementContentError, "niepoprawna treść elementu schema"},
        {E::ContentError, "niepoprawna treść typu '{0}'"},
        {E::UnknownSimpleType, "nieznany typ prosty '{0}'"},
        {E::UnknownComplexType, "nieznany typ złożony '{0}'"},
        {E::UnresolvedPrefix, "przedrostek '{0}' nie jest przypisany do żadnej przestrzeni nazw"},
        {E::RefElementNotFound, "nie znaleziono elementu '{0}', do którego odwołuje się schemat"},
        {E::TypeNotFound, "nie znaleziono typu '{0}:{1}' (sprawdź import schematu z tym typem)"},
        {E::TopLevelAttributeNotFound, "nie znaleziono atrybutu '{0}'"},
        {E::InvalidChildInComplexType, "niedozwolony element '{0}' w definicji typu złożonego"},
        {E::BaseTypeNotFound, "nie znaleziono typu bazowego '{0}'"},
        {E::DatatypeValidatorCreationError, "nie można utworzyć walidatora dla '{0}'"},
        {E::InvalidChildFollowingSimpleContent, "niedozwolony element po simpleContent w typie złożonym"},
        {E::InvalidChildFollowingConplexContent, "niedozwolony element po complexContent w typie złożonym"},
        {E::AttributeDefaultFixedValue, "atrybut '{0}' nie może mieć jednocześnie wartości stałej i domyślnej"},
        {E::NotOptionalDefaultAttValue, "atrybut '{0}' z wartością domyślną musi być opcjonalny"},
        {E::DuplicateAttribute, "atrybut '{0}' jest zadeklarowany więcej niż raz w tym samym zasięgu"},
        {E::AttributeWithTypeAndSimpleType, "atrybut '{0}' nie może mieć jednocześnie atrybutu type i własnego typu prostego"},
        {E::AttributeSimpleTypeNotFound, "nie znaleziono typu prostego '{0}:{1}' atrybutu '{2}'"},
        {E::ElementWithFixedAndDefault, "element '{0}' nie może mieć jednocześnie wartości stałej i domyślnej"},
        {E::InvalidDeclarationName, "niepoprawna nazwa {0} '{1}'"},
        {E::ElementWithTypeAndAnonType, "element '{0}' nie może mieć jednocześnie atrybutu type i własnego typu"},
        {E::NotSimpleOrMixedElement, "element '{0}' ma wartość stałą lub domyślną, więc jego treść musi być prosta albo mieszana"},
        {E::DisallowedSimpleTypeExtension, "typ prosty '{0}', rozszerzany przez '{1}', nie pozwala na rozszerzenie (final)"},
        {E::InvalidSimpleContentBase, "typ '{0}' wskazany jako bazowy w simpleContent nie może mieć treści złożonej"},
        {E::InvalidComplexTypeBase, "typ '{0}' jest prosty i nie może być bazą ograniczenia typu złożonego"},
        {E::InvalidChildInSimpleContent, "niedozwolony element po restriction albo extension w simpleContent"},
        {E::InvalidChildInComplexContent, "niedozwolony element po restriction albo extension w complexContent"},
        {E::AnnotationError, "powtórzona adnotacja w typie '{0}'"},
        {E::DisallowedBaseDerivation, "typ '{0}' nie może być użyty we własnej definicji"},
        {E::InvalidBlockValue, "niepoprawna wartość block '{0}'"},
        {E::InvalidFinalValue, "niepoprawna wartość final '{0}'"},
        {E::InvalidSubstitutionGroupElement, "element '{0}' nie może należeć do grupy podstawień elementu '{1}'"},
        {E::SubstitutionGroupTypeMismatch, "typ elementu '{0}' nie wywodzi się z typu głowy grupy podstawień"},
        {E::DuplicateElementDeclaration, "element '{0}' jest zadeklarowany więcej niż raz w tym samym zasięgu"},
        {E::InvalidAttValue, "wartość '{0}' jest niedozwolona w atrybucie '{1}'"},
        {E::AttributeRefContentError, "atrybut '{0}' z odwołaniem (ref) nie może mieć własnego typu, form ani type"},
        {E::DuplicateRefAttribute, "powtórzone odwołanie do atrybutu '{0}:{1}' w typie złożonym"},
        {E::ForbiddenDerivationByRestriction, "typ bazowy '{0}' albo schemat zabrania wyprowadzania przez ograniczenie"},
        {E::ForbiddenDerivationByExtension, "typ bazowy '{0}' albo schemat zabrania wyprowadzania przez rozszerzenie"},
        {E::BaseNotComplexType, "typ bazowy w complexContent musi być typem złożonym"},
        {E::ImportNamespaceDifference, "importowany schemat '{0}' ma przestrzeń docelową '{1}', a oczekiwano '{2}'"},
        {E::DeclarationNoSchemaLocation, "element '{0}' musi mieć atrybut schemaLocation"},
        {E::IncludeNamespaceDifference, "dołączany schemat '{0}' ma inną przestrzeń docelową '{1}'"},
        {E::OnlyAnnotationExpected, "dozwolona jest najwyżej jedna adnotacja"},
        {E::InvalidAttributeContent, "treść atrybutu '{0}' musi mieć postać (annotation?, simpleType?)"},
        {E::AttributeRequiredGlobal, "atrybut '{0}' jest wymagany w globalnych deklaracjach {1}"},
        {E::AttributeRequiredLocal, "atrybut '{0}' jest wymagany w lokalnych deklaracjach {1}"},
        {E::AttributeDisallowedGlobal, "atrybut '{0}' jest niedozwolony w globalnych deklaracjach {1}"},
        {E::AttributeDisallowedLocal, "atrybut '{0}' jest niedozwolony w lokalnych deklaracjach {1}"},
        {E::InvalidMin2MaxOccurs, "minOccurs '{0}' nie może być większe niż maxOccurs '{1}'"},
        {E::AnyAttributeContentError, "powtórzona adnotacja w deklaracji anyAttribute"},
        {E::NoNameGlobalElement, "globalna deklaracja {0} musi mieć nazwę"},
        {E::NoCircularDefinition, "definicja '{0}' odwołuje się sama do siebie"},
        {E::DuplicateGlobalType, "globalny typ '{0}:{1}' jest zadeklarowany więcej niż raz albo także jako {2}"},
        {E::DuplicateGlobalDeclaration, "globalna deklaracja {0} '{1}' występuje więcej niż raz"},
        {E::WS_CollapseExpected, "niepoprawna wartość whiteSpace '{0}'; oczekiwano 'collapse'"},
        {E::Import_1_1, "przestrzeń nazw importu musi różnić się od przestrzeni docelowej schematu"},
        {E::Import_1_2, "import bez przestrzeni nazw wymaga przestrzeni docelowej w schemacie"},
        {E::ElemIDValueConstraint, "element '{0}' typu ID nie może mieć wartości '{1}' (default lub fixed)"},
        {E::NoNotationType, "element lub atrybut '{0}' ma typ NOTATION"},
        {E::EmptiableMixedContent, "element '{0}' ma treść mieszaną, więc jego model musi dopuszczać pustą treść"},
        {E::EmptyComplexRestrictionDerivation, "typ złożony ma pustą treść, a typ bazowy nie"},
        {E::MixedOrElementOnly, "typ bazowy '{0}' i pochodny '{1}' muszą mieć oba treść mieszaną albo oba tylko elementy"},
        {E::InvalidContentRestriction, "treść typu pochodnego nie jest poprawnym ograniczeniem treści typu bazowego"},
        {E::ForbiddenDerivation, "typ bazowy '{0}' albo schemat zabrania tego wyprowadzenia"},
        {E::AtomicItemType, "typ elementów listy musi być atomowy albo unią typów atomowych"},
        {E::GroupContentError, "grupa '{0}' musi zawierać all, choice albo sequence"},
        {E::AttGroupContentError, "treść grupy atrybutów '{0}' musi mieć postać (annotation?, ((attribute | attributeGroup)*, anyAttribute?))"},
        {E::MinMaxOnGroupChild, "główny kompozytor grupy nie może mieć minOccurs ani maxOccurs"},
        {E::DeclarationNotFound, "nie znaleziono {0} '{1}:{2}' (sprawdź import schematu z tą definicją)"},
        {E::AllContentLimited, "grupa all może być tylko całą treścią typu złożonego"},
        {E::BadMinMaxAllCT, "grupa all w typie złożonym musi mieć minOccurs i maxOccurs równe 1"},
        {E::BadMinMaxAllElem, "element w grupie all musi mieć minOccurs i maxOccurs równe 0 albo 1"},
        {E::DuplicateAttInDerivation, "atrybut '{0}' jest już zdefiniowany w typie bazowym"},
        {E::NotExpressibleWildCardIntersection, "części wspólnej symboli wieloznacznych atrybutów nie da się wyrazić"},
        {E::BadAttDerivation_1, "typ bazowy nie ma żadnych atrybutów"},
        {E::BadAttDerivation_2, "atrybut '{0}' ma w typie bazowym niezgodną wartość use"},
        {E::BadAttDerivation_3, "typ atrybutu '{0}' musi wywodzić się przez ograniczenie z typu atrybutu bazowego"},
        {E::BadAttDerivation_4, "atrybut '{0}' nie ma wartości stałej albo ma inną niż w typie bazowym"},
        {E::BadAttDerivation_5, "atrybut '{0}' ma przestrzeń nazw niezgodną z symbolem wieloznacznym typu bazowego"},
        {E::BadAttDerivation_6, "typ pochodny ma symbol wieloznaczny atrybutów, a bazowy nie"},
        {E::BadAttDerivation_7, "symbol wieloznaczny atrybutów typu pochodnego nie jest podzbiorem bazowego"},
        {E::BadAttDerivation_8, "atrybut '{0}' nie może zmienić use, gdy w typie bazowym jest 'prohibited'"},
        {E::BadAttDerivation_9, "symbol wieloznaczny atrybutów typu pochodnego musi być taki sam albo ostrzejszy niż bazowy"},
        {E::AllContentError, "niedozwolone '{0}' w grupie all; dozwolone są tylko elementy"},
        {E::RedefineNamespaceDifference, "redefiniowany schemat '{0}' ma inną przestrzeń docelową '{1}'"},
        {E::Redefine_InvalidSimpleType, "typ prosty w redefine musi być ograniczeniem"},
        {E::Redefine_InvalidSimpleTypeBase, "typ bazowy typu prostego w redefine musi być pierwotnym typem o tej samej nazwie"},
        {E::Redefine_InvalidComplexType, "typ złożony w redefine musi być ograniczeniem albo rozszerzeniem"},
        {E::Redefine_InvalidComplexTypeBase, "typ bazowy typu złożonego w redefine musi być pierwotnym typem o tej samej nazwie"},
        {E::Redefine_InvalidGroupMinMax, "grupa '{0}' musi mieć minOccurs i maxOccurs równe 1"},
        {E::Redefine_DeclarationNotFound, "w redefiniowanym schemacie nie ma deklaracji '{0}'"},
        {E::Redefine_GroupRefCount, "grupa w redefine może odwoływać się do siebie tylko raz"},
        {E::Redefine_AttGroupRefCount, "grupa atrybutów w redefine może odwoływać się do siebie tylko raz"},
        {E::Redefine_InvalidChild, "redefine nie może zawierać '{0}'"},
        {E::Notation_DeclNotFound, "nie znaleziono deklaracji notacji '{0}:{1}'"},
        {E::IC_DuplicateDecl, "więcej niż jedno ograniczenie tożsamości nazywa się '{0}'"},
        {E::IC_BadContent, "ograniczenie tożsamości musi mieć postać (annotation?, selector, field+)"},
        {E::IC_KeyRefReferNotFound, "keyref '{0}' wskazuje nieznany klucz '{1}'"},
        {E::IC_KeyRefCardinality, "keyref '{0}' i klucz '{1}' muszą mieć tyle samo pól"},
        {E::IC_XPathExprMissing, "brakuje wyrażenia XPath albo jest puste"},
        {E::AttUseCorrect, "wartość stała w odwołaniu do atrybutu różni się od stałej '{0}'"},
        {E::AttDeclPropCorrect3, "atrybut '{0}' typu ID nie może mieć wartości domyślnej ani stałej"},
        {E::AttDeclPropCorrect5, "atrybut '{0}' jest kolejnym atrybutem typu ID w tym typie złożonym"},
        {E::AttGrpPropCorrect3, "atrybut '{0}' jest kolejnym atrybutem typu ID w tej grupie atrybutów"},
        {E::InvalidTargetNSValue, "targetNamespace nie może być pusty"},
        {E::XMLException_Error, "błąd podczas czytania"},
        {E::XMLException_Warning, "ostrzeżenie podczas czytania"},
        {E::InvalidRedefine, "'{0}' jest już dołączony albo redefiniowany"},
        {E::InvalidNSReference, "przestrzeń nazw '{0}' jest użyta bez deklaracji import"},
        {E::NotAllContent, "grupa all w typie złożonym musi być całą jego treścią"},
        {E::InvalidAnnotationContent, "adnotacja może zawierać tylko appinfo i documentation"},
        {E::InvalidFacetName, "niepoprawna nazwa ograniczenia '{0}'"},
        {E::InvalidXMLSchemaRoot, "element główny schematu XSD musi nazywać się schema"},
        {E::CircularSubsGroup, "grupa podstawień elementu '{0}' tworzy cykl"},
        {E::ELTSchemaNS, "element '{0}' musi należeć do przestrzeni nazw XML Schema"},
        {E::InvalidAttTNS, "atrybut '{0}' nie może należeć do przestrzeni XMLSchema-instance"},
        {E::NSDeclInvalid, "niepoprawna deklaracja przestrzeni nazw"},
        {E::DOMLevel1Node, "nie można uzupełnić przestrzeni nazw w węźle DOM poziomu 1"},
        {E::DuplicateAnyAttribute, "typ złożony ma więcej niż jedną deklarację anyAttribute"},
        {E::AnyAttributeBeforeAttribute, "po anyAttribute nie może być innych deklaracji"},
        {E::EntityExpansionLimitExceeded, "encje zadeklarowane w dokumencie rozwijają się ponad limit ({0} rozwinięć); tak zbudowany plik może być próbą ataku"},
        {E::ExpectedCommentOrCDATA, "oczekiwano komentarza albo sekcji CDATA"},
        {E::ExpectedAttrName, "oczekiwano nazwy atrybutu"},
        {E::ExpectedNotationName, "oczekiwano nazwy notacji"},
        {E::NoRepInMixed, "element powtarza się w modelu treści mieszanej"},
        {E::ExpectedDefAttrDecl, "oczekiwano deklaracji atrybutu domyślnego"},
        {E::ExpectedEqSign, "po nazwie atrybutu brakuje znaku ="},
        {E::ExpectedElementName, "oczekiwano nazwy elementu"},
        {E::CommentsMustStartWith, "komentarz musi zaczynać się od <!--"},
        {E::InvalidDocumentStructure, "niepoprawna budowa dokumentu"},
        {E::ExpectedDeclString, "oczekiwano version, encoding albo standalone w deklaracji XML"},
        {E::BadXMLVersion, "niepoprawna wersja w deklaracji XML"},
        {E::UnsupportedXMLVersion, "nieobsługiwana wersja XML '{0}'"},
        {E::UnterminatedXMLDecl, "deklaracja XML nie jest zamknięta znakami ?>"},
        {E::BadXMLEncoding, "niepoprawne kodowanie '{0}' w deklaracji XML"},
        {E::BadStandalone, "niepoprawna wartość standalone (dozwolone: yes, no)"},
        {E::UnterminatedComment, "komentarz nie jest zamknięty znakami -->"},
        {E::PINameExpected, "oczekiwano nazwy instrukcji przetwarzania"},
        {E::UnterminatedPI, "instrukcja przetwarzania nie jest zamknięta znakami ?>"},
        {E::InvalidCharacter, "niedozwolony znak o kodzie 0x{0}"},
        {E::UnterminatedStartTag, "znacznik otwierający <{0}> nie jest zamknięty (brakuje znaku >)"},
        {E::ExpectedAttrValue, "oczekiwano wartości atrybutu w cudzysłowie lub apostrofach"},
        {E::UnterminatedEndTag, "znacznik zamykający </{0}> nie jest zamknięty (brakuje znaku >)"},
        {E::ExpectedAttributeType, "oczekiwano typu atrybutu '{0}' elementu '{1}'"},
        {E::ExpectedEndOfTagX, "oczekiwano znacznika zamykającego </{0}> (znaczniki nie pasują do siebie)"},
        {E::ExpectedMarkup, "oczekiwano znacznika, komentarza albo instrukcji przetwarzania"},
        {E::NotValidAfterContent, "po zakończeniu elementu głównego jest niedozwolona treść"},
        {E::ExpectedComment, "oczekiwano komentarza"},
        {E::ExpectedCommentOrPI, "oczekiwano komentarza albo instrukcji przetwarzania"},
        {E::ExpectedWhitespace, "brakuje wymaganej spacji"},
        {E::NoRootElemInDOCTYPE, "oczekiwano elementu głównego w deklaracji DOCTYPE"},
        {E::ExpectedQuotedString, "oczekiwano tekstu w cudzysłowie"},
        {E::ExpectedPublicId, "oczekiwano identyfikatora publicznego"},
        {E::InvalidPublicIdChar, "niedozwolony znak 0x{0} w identyfikatorze publicznym"},
        {E::UnterminatedDOCTYPE, "deklaracja DOCTYPE nie jest zamknięta"},
        {E::InvalidCharacterInIntSubset, "niedozwolony znak 0x{0} w wewnętrznym DTD"},
        {E::UnexpectedWhitespace, "nieoczekiwany biały znak"},
        {E::InvalidCharacterInAttrValue, "niedozwolony znak 0x{1} w wartości atrybutu '{0}'"},
        {E::ExpectedMarkupDecl, "oczekiwano deklaracji w DTD"},
        {E::TextDeclNotLegalHere, "deklaracja tekstu jest tu niedozwolona"},
        {E::ConditionalSectInIntSubset, "sekcja warunkowa w wewnętrznym DTD"},
        {E::ExpectedPEName, "oczekiwano nazwy encji parametrycznej"},
        {E::UnterminatedEntityDecl, "deklaracja encji '{0}' nie jest zamknięta"},
        {E::InvalidCharacterRef, "niepoprawne odwołanie do znaku (&#...;)"},
        {E::UnterminatedCharRef, "odwołanie do znaku nie jest zakończone średnikiem"},
        {E::ExpectedEntityRefName, "po znaku & brakuje nazwy encji; sam znak & zapisuje się jako &amp;"},
        {E::EntityNotFound, "nieznana encja &{0}; (w XML są tylko &amp; &lt; &gt; &quot; &apos; i odwołania &#...;)"},
        {E::NoUnparsedEntityRefs, "odwołanie do encji nieprzetwarzanej '{0}' jest tu niedozwolone"},
        {E::UnterminatedEntityRef, "po nazwie encji '{0}' brakuje średnika; jeśli to zwykły znak &, zapisz go jako &amp;"},
        {E::RecursiveEntity, "encja '{0}' odwołuje się sama do siebie"},
        {E::PartialMarkupInEntity, "niepełny znacznik w wartości encji"},
        {E::UnterminatedElementDecl, "deklaracja elementu '{0}' nie jest zamknięta"},
        {E::ExpectedContentSpecExpr, "oczekiwano modelu treści elementu '{0}'"},
        {E::ExpectedAsterisk, "oczekiwano znaku *"},
        {E::UnterminatedContentModel, "model treści mieszanej '{0}' nie jest poprawnie zakończony"},
        {E::ExpectedSystemOrPublicId, "oczekiwano identyfikatora systemowego albo publicznego"},
        {E::UnterminatedNotationDecl, "deklaracja notacji nie jest zamknięta"},
        {E::ExpectedSeqChoiceLeaf, "oczekiwano ',', '|' albo ')'"},
        {E::ExpectedChoiceOrCloseParen, "oczekiwano '|' albo ')'"},
        {E::ExpectedSeqOrCloseParen, "oczekiwano ',', '|' albo ')' w modelu treści elementu '{0}'"},
        {E::ExpectedEnumValue, "oczekiwano wartości wyliczenia atrybutu '{0}'"},
        {E::ExpectedEnumSepOrParen, "oczekiwano '|' albo ')'"},
        {E::UnterminatedEntityLiteral, "wartość encji nie jest zamknięta"},
        {E::MoreEndThanStartTags, "znacznik zamykający bez odpowiadającego mu otwierającego"},
        {E::ExpectedOpenParen, "oczekiwano znaku ("},
        {E::AttrAlreadyUsedInSTag, "atrybut '{0}' występuje w elemencie '{1}' więcej niż raz"},
        {E::BracketInAttrValue, "znak < w wartości atrybutu '{0}' zapisuje się jako &lt;"},
        {E::Expected2ndSurrogateChar, "po pierwszej połowie pary zastępczej UTF-16 brakuje drugiej"},
        {E::ExpectedEndOfConditional, "oczekiwano ]]> na końcu sekcji warunkowej"},
        {E::ExpectedIncOrIgn, "oczekiwano INCLUDE albo IGNORE"},
        {E::ExpectedINCLUDEBracket, "po INCLUDE albo IGNORE oczekiwano ["},
        {E::UnexpectedEOE, "nieoczekiwany koniec encji '{0}'"},
        {E::PEPropogated, "encja parametryczna wychodzi poza DTD"},
        {E::ExtraCloseSquare, "nadmiarowy znak ]"},
        {E::PERefInMarkupInIntSubset, "odwołania do encji parametrycznych są niedozwolone wewnątrz deklaracji w wewnętrznym DTD"},
        {E::EntityPropogated, "encja wychodzi poza treść elementu"},
        {E::ExpectedNumericalCharRef, "po &# oczekiwano liczby"},
        {E::ExpectedOpenSquareBracket, "oczekiwano znaku ["},
        {E::BadSequenceInCharData, "ciąg ]]> jest niedozwolony w tekście"},
        {E::IllegalSequenceInComment, "podwójny myślnik -- jest niedozwolony wewnątrz komentarza"},
        {E::UnterminatedCDATASection, "sekcja CDATA nie jest zamknięta znakami ]]>"},
        {E::ExpectedNDATA, "oczekiwano NDATA"},
        {E::NDATANotValidForPE, "NDATA jest niedozwolone w encji parametrycznej"},
        {E::HexRadixMustBeLowerCase, "szesnastkowe odwołanie do znaku zapisuje się z małym x (&#x...;)"},
        {E::DeclStringRep, "deklaracja {0} już wystąpiła"},
        {E::DeclStringsInWrongOrder, "deklaracja XML musi mieć kolejność: version, encoding, standalone"},
        {E::NoExtRefsInAttValue, "w wartości atrybutu nie można odwoływać się do encji zewnętrznej"},
        {E::XMLDeclMustBeLowerCase, "deklaracja XML musi zaczynać się od <?xml małymi literami"},
        {E::ExpectedEntityValue, "oczekiwano wartości encji albo identyfikatora publicznego lub systemowego"},
        {E::BadDigitForRadix, "'{0}' nie jest poprawną cyfrą w odwołaniu do znaku"},
        {E::EndedWithTagsOnStack, "dokument urywa się przed zamknięciem elementów; ostatni otwarty to <{0}>"},
        {E::NestedCDATA, "sekcje CDATA nie mogą być zagnieżdżone"},
        {E::UnknownPrefix, "przedrostek przestrzeni nazw '{0}' nie jest zadeklarowany; brakuje atrybutu xmlns:{0}=\"...\""},
        {E::PartialTagMarkupError, "znacznik otwierający i zamykający są w różnych encjach"},
        {E::EmptyMainEntity, "dokument jest pusty"},
        {E::CDATAOutsideOfContent, "sekcja CDATA jest niedozwolona poza elementem głównym"},
        {E::Unexpected2ndSurrogateChar, "nieoczekiwana druga połowa pary zastępczej UTF-16"},
        {E::NoPIStartsWithXML, "instrukcja przetwarzania nie może zaczynać się od xml (deklaracja <?xml ...?> może stać tylko na samym początku pliku)"},
        {E::XMLDeclMustBeFirst, "deklaracja <?xml ...?> musi stać na samym początku pliku (linia 1, kolumna 1; bez spacji i znaków przed nią)"},
        {E::XMLVersionRequired, "deklaracja XML musi podawać wersję (version=\"1.0\")"},
        {E::StandaloneNotLegal, "deklaracja standalone jest dozwolona tylko w głównym dokumencie"},
        {E::EncodingRequired, "deklaracja tekstu musi podawać kodowanie"},
        {E::ColonNotLegalWithNS, "dwukropek w nazwie jest niedozwolony, gdy używa się przestrzeni nazw"},
        {E::XMLException_Fatal, "błąd podczas czytania"},
        {E::BadSchemaLocation, "atrybut schemaLocation musi zawierać pary: przestrzeń nazw i położenie schematu"},
        {E::SchemaScanFatalError, "błąd krytyczny podczas czytania schematu"},
        {E::IllegalRefInStandalone, "dokument standalone nie może odwoływać się do zewnętrznej encji '{0}'"},
        {E::PEBetweenDecl, "niepełny znacznik w encji parametrycznej w pełnej deklaracji"},
        {E::NoEmptyStrNamespace, "niepoprawna przestrzeń nazw w przypisaniu przedrostka '{0}'"},
        {E::NoUseOfxmlnsAsPrefix, "przedrostka xmlns nie można jawnie przypisać do przestrzeni nazw"},
        {E::NoUseOfxmlnsURI, "przestrzeni nazw xmlns nie można przypisać do przedrostka"},
        {E::PrefixXMLNotMatchXMLURI, "przedrostek xml nie może wskazywać innej przestrzeni nazw niż własna"},
        {E::XMLURINotMatchXMLPrefix, "przestrzeń nazw xml może mieć tylko przedrostek xml"},
        {E::NoXMLNSAsElementPrefix, "element '{0}' nie może mieć przedrostka xmlns"},
        {E::CT_SimpleTypeChildRequired, "ograniczenie musi zawierać definicję typu prostego"},
        {E::InvalidRootElemInDOCTYPE, "niepoprawny element główny '{0}' w DOCTYPE"},
        {E::InvalidElementName, "niepoprawna nazwa elementu '{0}'"},
        {E::InvalidAttrName, "niepoprawna nazwa atrybutu '{0}'"},
        {E::InvalidEntityRefName, "niepoprawna nazwa encji '{0}'"},
        {E::DuplicateDocTypeDecl, "deklaracja DOCTYPE występuje więcej niż raz"},
        {E::XIncludeOrphanFallback, "element fallback nie jest bezpośrednio w elemencie include"},
        {E::XIncludeNoHref, "element include nie ma atrybutu href"},
        {E::XIncludeXPointerNotSupported, "element include z XPointer nie jest obsługiwany"},
        {E::XIncludeInvalidParseVal, "niepoprawna wartość parse '{0}'; oczekiwano text albo xml"},
        {E::XIncludeMultipleFallbackElems, "wiele elementów fallback w dokumencie '{0}'"},
        {E::XIncludeIncludeFailedNoFallback, "dołączenie nie powiodło się, a dokument '{0}' nie ma elementu fallback"},
        {E::XIncludeCircularInclusionLoop, "dokument '{0}' dołącza się w kółko"},
        {E::XIncludeCircularInclusionDocIncludesSelf, "dokument '{0}' dołącza sam siebie"},
        {E::XIncludeDisallowedChild, "element '{0}' jest niedozwolony w elemencie include"},
        {E::XIncludeConflictingNotation, "dołączona notacja '{0}' koliduje z już zdefiniowaną"},
        {E::XIncludeConflictingEntity, "dołączona encja '{0}' koliduje z już zdefiniowaną"},
    };
    return texts;
}

// The datatype validator's and the reader's own texts, in the forms Xerces
// writes them, with their Polish wording.
struct Form {
    // TranslateExcept finds a row by this code, and Worded tests it for the UTF-8 and type name
    // cases. TranslateForm ignores it while searching and goes by the text alone.
    int code;             // XMLExcepts::Codes
    // Has to be the whole message, since Match compares the full text: one more word before or
    // after it and the row does not fit. A placeholder is a single digit from 0 to 3 in braces.
    // Other punctuation is written plainly here, because CompiledForms escapes it.
    const char* english;  // {0}..{2} stand for the values
    // May leave out or reorder the English values. UTF8_FormatError's English names {1}, {0} and
    // {2}, and its Polish shows {1} alone, the byte.
    const char* polish;
    // Leave it false where {0} is not the user's value, as in the UTF-8 rows, where it is a byte
    // or a position, and where the text has no {0} at all. In the second case values[0] would be
    // empty and ValueHint would add "pole jest puste" to an unrelated sentence.
    bool hint = false;    // {0} is a value a typical mistake may explain ({1} the pattern, if any)
};

// The order of rows matters to TranslateForm, which takes the first that fits. "value '{0}' is
// invalid {1}" also fits the texts for NCName, Base64 and Hex, so those rows have to stand before
// it; moved below, they would be reached by their code but not by their text. A new row with a
// broad placeholder at its end belongs after the narrower ones it would swallow.
const Form kForms[] = {
    {XE::VALUE_NotMatch_Pattern, "value '{0}' does not match regular expression facet '{1}'", "wartość '{0}' nie pasuje do wzorca {1}", true},
    {XE::VALUE_Not_Base64, "value '{0}' is invalid Base64-encoded binary", "wartość '{0}' nie jest poprawnym zapisem Base64", true},
    {XE::VALUE_Not_HexBin, "value '{0}' is invalid Hex-encoded binary", "wartość '{0}' nie jest poprawnym zapisem szesnastkowym", true},
    {XE::VALUE_GT_maxLen, "value '{0}' has length '{1}' which exceeds maxLength facet value '{2}'", "wartość '{0}' ma {1} znaków, a może mieć najwyżej {2}", true},
    {XE::VALUE_LT_minLen, "value '{0}' has length '{1}' which is less than minLength facet value '{2}'", "wartość '{0}' ma {1} znaków, a musi mieć co najmniej {2}", true},
    {XE::VALUE_NE_Len, "value '{0}' has length '{1}' which is not equal to length facet value '{2}'", "wartość '{0}' ma {1} znaków, a musi mieć dokładnie {2}", true},
    {XE::VALUE_NotIn_Enumeration, "value '{0}' not in enumeration", "wartość '{0}' nie jest żadną z wartości dozwolonych przez schemat", true},
    {XE::VALUE_exceed_totalDigit, "value '{0}' has '{1}' total digits which exceeds totalDigits facet value '{2}'", "wartość '{0}' ma {1} cyfr, a dozwolone najwyżej {2} łącznie (przed kropką i po niej)", true},
    {XE::VALUE_exceed_fractDigit, "value '{0}' has '{1}' fraction digits which exceeds fractionDigits facet value '{2}'", "wartość '{0}' ma {1} cyfr po kropce dziesiętnej, a dozwolone najwyżej {2}", true},
    {XE::VALUE_exceed_maxIncl, "value '{0}' must be less than or equal to maxInclusive facet value '{1}'", "wartość '{0}' jest większa niż dopuszczalne maksimum {1}", true},
    {XE::VALUE_exceed_maxExcl, "value '{0}' must be less than maxExclusive facet value '{1}'", "wartość '{0}' musi być mniejsza niż {1}", true},
    {XE::VALUE_exceed_minIncl, "value '{0}' must be greater than or equal to minInclusive facet value '{1}'", "wartość '{0}' jest mniejsza niż dopuszczalne minimum {1}", true},
    {XE::VALUE_exceed_minExcl, "value '{0}' must be greater than or equal to minExclusive facet value '{1}'", "wartość '{0}' musi być większa niż {1}", true},
    {XE::VALUE_WS_replaced, "value '{0}' is not whitespace replaced", "wartość '{0}' zawiera tabulatory albo znaki nowego wiersza", true},
    {XE::VALUE_WS_collapsed, "value '{0}' is not whitespace collapsed", "wartość '{0}' ma zbędne spacje (na brzegach albo podwójne)", true},
    {XE::VALUE_Invalid_NCName, "value '{0}' is invalid NCName", "wartość '{0}' nie jest poprawną nazwą XML bez dwukropka", true},
    {XE::VALUE_Invalid_Name, "value '{0}' is invalid {1}", "wartość '{0}' nie jest poprawną wartością typu {1}", true},
    {XE::VALUE_ID_Not_Unique, "ID value '{0}' is not unique", "identyfikator '{0}' powtarza się w dokumencie", true},
    {XE::VALUE_ENTITY_Invalid, "value '{0}' is invalid ENTITY", "wartość '{0}' nie jest nazwą encji", true},
    {XE::VALUE_QName_Invalid, "value '{0}' is invalid QName", "wartość '{0}' nie jest poprawną nazwą kwalifikowaną", true},
    {XE::VALUE_NOTATION_Invalid, "NOTATION '{0}' must be valid QName", "notacja '{0}' musi być poprawną nazwą kwalifikowaną", true},
    {XE::VALUE_no_match_memberType, "value '{0}' does not match any member types of the union", "wartość '{0}' nie pasuje do żadnego z typów składowych unii", true},
    {XE::VALUE_URI_Malformed, "value '{0}' is invalid anyURI", "wartość '{0}' nie jest poprawnym adresem URI", true},
    {XE::VALUE_QName_Invalid2, "undefined prefix in QName value '{0}'", "nazwa '{0}' ma niezadeklarowany przedrostek", true},
    {XE::XMLNUM_emptyString, "empty string encountered", "wartość jest pusta, a oczekiwano liczby"},
    {XE::XMLNUM_WSString, "string contains only whitespaces", "wartość zawiera same spacje, a oczekiwano liczby"},
    {XE::XMLNUM_2ManyDecPoint, "more than one decimal point encountered", "liczba ma więcej niż jedną kropkę dziesiętną"},
    {XE::XMLNUM_Inv_chars, "invalid character encountered",
     "niedozwolony znak w liczbie: część dziesiętną oddziela się kropką, nie przecinkiem, a liczba nie może zawierać spacji ani liter"},
    {XE::DateTime_dt_invalid, "invalid dateTime value '{0}'", "wartość '{0}' nie jest datą i godziną w postaci RRRR-MM-DDTgg:mm:ss", true},
    {XE::DateTime_dt_missingT, "missing 'T' separator in dateTime value '{0}'", "w wartości '{0}' brakuje litery T między datą a godziną (RRRR-MM-DDTgg:mm:ss)", true},
    {XE::DateTime_gDay_invalid, "invalid gDay value '{0}'", "wartość '{0}' nie jest dniem w postaci ---DD", true},
    {XE::DateTime_gMth_invalid, "invalid gMonth value '{0}'", "wartość '{0}' nie jest miesiącem w postaci --MM", true},
    {XE::DateTime_gMthDay_invalid, "invalid gMonthDay value '{0}'", "wartość '{0}' nie jest dniem miesiąca w postaci --MM-DD", true},
    {XE::DateTime_dur_invalid, "invalid duration value '{0}'", "wartość '{0}' nie jest okresem w postaci PnYnMnDTnHnMnS", true},
    {XE::DateTime_dur_Start_dashP, "duration value '{0}' must start with '-' or 'P'", "okres '{0}' musi zaczynać się od P albo -", true},
    {XE::DateTime_dur_noP, "duration value '{0}' must contain 'P'", "okres '{0}' musi zawierać literę P", true},
    {XE::DateTime_dur_DashNotFirst, "duration value '{0}' can contain '-' only as the first character", "okres '{0}' może mieć minus tylko na początku", true},
    {XE::DateTime_dur_inv_b4T, "duration value '{0}' contains invalid text before 'T'", "okres '{0}' ma niepoprawny tekst przed T", true},
    {XE::DateTime_dur_NoTimeAfterT, "duration value '{0}' has no time component after 'T'", "okres '{0}' nie ma części czasowej po T", true},
    {XE::DateTime_dur_NoElementAtAll, "duration value '{0}' must have at least one component", "okres '{0}' musi mieć co najmniej jedną część", true},
    {XE::DateTime_dur_inv_seconds, "duration value '{0}' must have at least one digit after '.'", "okres '{0}' musi mieć cyfrę po kropce", true},
    {XE::DateTime_date_incomplete, "incomplete date value '{0}'", "data '{0}' jest niepełna; datę zapisuje się jako RRRR-MM-DD", true},
    {XE::DateTime_date_invalid, "invalid date value '{0}'", "wartość '{0}' nie jest datą w postaci RRRR-MM-DD", true},
    {XE::DateTime_time_incomplete, "incomplete time value '{0}'", "godzina '{0}' jest niepełna; godzinę zapisuje się jako gg:mm:ss", true},
    {XE::DateTime_time_invalid, "invalid time value '{0}'", "wartość '{0}' nie jest godziną w postaci gg:mm:ss", true},
    {XE::DateTime_ms_noDigit, "expected fractional seconds after '.' in time value '{0}'", "w godzinie '{0}' po kropce brakuje ułamka sekundy", true},
    {XE::DateTime_ym_incomplete, "incomplete gYearMonth value '{0}'", "wartość '{0}' jest niepełna; oczekiwano RRRR-MM", true},
    {XE::DateTime_ym_invalid, "invalid gYearMonth value '{0}'", "wartość '{0}' nie jest rokiem i miesiącem w postaci RRRR-MM", true},
    {XE::DateTime_year_invalid, "invalid gYear value '{0}'", "wartość '{0}' nie jest rokiem w postaci RRRR", true},
    {XE::DateTime_year_tooShort, "year value '{0}' must follow 'CCYY' format", "rok w '{0}' musi mieć cztery cyfry (RRRR)", true},
    {XE::DateTime_year_leadingZero, "invalid leading zero in gYear value '{0}'", "rok '{0}' ma niedozwolone zero na początku", true},
    {XE::DateTime_ym_noMonth, "month component missing in gYearMonth value '{0}'", "w wartości '{0}' brakuje miesiąca (RRRR-MM)", true},
    {XE::DateTime_tz_noUTCsign, "time zone expected in '{0}'", "w wartości '{0}' oczekiwano strefy czasowej", true},
    {XE::DateTime_tz_stuffAfterZ, "unexpected text after 'Z' in time zone value '{0}'", "w wartości '{0}' po Z jest zbędny tekst", true},
    {XE::DateTime_tz_invalid, "invalid time zone value '{0}'", "wartość '{0}' ma niepoprawną strefę czasową", true},
    {XE::DateTime_year_zero, "illegal year value '{0}'", "wartość '{0}' ma niedozwolony rok", true},
    {XE::DateTime_mth_invalid, "month value '{0}' must be between 1 and 12", "miesiąc '{0}' musi być od 1 do 12", true},
    {XE::DateTime_day_invalid, "day value '{0}' must be between 1 and {1}", "dzień '{0}' musi być od 1 do {1}", true},
    {XE::DateTime_hour_invalid, "hours value '{0}' must be between 0 and 23", "godzina '{0}' musi być od 0 do 23", true},
    {XE::DateTime_min_invalid, "minutes value '{0}' must be between 0 and 59", "minuty '{0}' muszą być od 0 do 59", true},
    {XE::DateTime_second_invalid, "seconds value '{0}' must be between 0 and 60", "sekundy '{0}' muszą być od 0 do 60", true},
    {XE::UTF8_FormatError, "invalid byte '{1}' at position {0} of a {2}-byte sequence",
     "tekst nie jest poprawnie zapisany w UTF-8 (bajt {1}); zapisz plik jako UTF-8 albo podaj w deklaracji XML jego prawdziwe kodowanie (np. windows-1250)"},
    {XE::UTF8_Invalid_3BytesSeq, "invalid bytes '{0}' and '{1}' of a 3-byte sequence",
     "tekst nie jest poprawnie zapisany w UTF-8 (bajty {0} {1}); zapisz plik jako UTF-8 albo podaj jego prawdziwe kodowanie"},
    {XE::UTF8_Irregular_3BytesSeq, "irregular bytes '{0}' and '{1}' of a 3-byte sequence",
     "tekst nie jest poprawnie zapisany w UTF-8 (bajty {0} {1}); zapisz plik jako UTF-8 albo podaj jego prawdziwe kodowanie"},
    {XE::UTF8_Invalid_4BytesSeq, "invalid bytes '{0}' and '{1}' of a 4-byte sequence",
     "tekst nie jest poprawnie zapisany w UTF-8 (bajty {0} {1}); zapisz plik jako UTF-8 albo podaj jego prawdziwe kodowanie"},
    {XE::UTF8_Exceeds_BytesLimit, "exceeded byte limit at byte '{0}' in a {1}-byte sequence",
     "tekst nie jest poprawnie zapisany w UTF-8 (bajt {0}); zapisz plik jako UTF-8 albo podaj jego prawdziwe kodowanie"},
    {XE::Trans_BadSrcSeq, "invalid multi-byte sequence", "tekst nie jest poprawnie zapisany w zadeklarowanym kodowaniu"},
    {XE::Trans_Unrepresentable, "char 0x{0} is not representable in '{1}' encoding", "znaku 0x{0} nie da się zapisać w kodowaniu {1}"},
    {XE::Trans_BadSrcCP, "code point 0x{0} is invalid for '{1}' encoding", "znak 0x{0} jest niepoprawny w kodowaniu {1}"},
    {XE::Trans_CantCreateCvtrFor, "unable to create converter for '{0}' encoding", "nieobsługiwane kodowanie znaków '{0}'", true},
    {XE::Scan_CouldNotOpenSource_Warning, "unable to open primary document entity '{0}'", "nie można otworzyć dokumentu '{0}'", true},
    {XE::File_CouldNotOpenFile, "unable to open file '{0}'", "nie można otworzyć pliku '{0}'", true},
    {XE::File_CouldNotReadFromFile, "unable to read data from file", "nie można odczytać danych z pliku"},
    {XE::Gen_CouldNotOpenDTD, "unable to open DTD document '{0}'", "nie można otworzyć DTD '{0}'", true},
    {XE::Gen_CouldNotOpenExtEntity, "unable to open external entity '{0}'", "nie można otworzyć encji zewnętrznej '{0}'", true},
    {XE::Gen_UnexpectedEOF, "unexpected end of input", "dane urywają się nieoczekiwanie"},
    {XE::NetAcc_TargetResolution, "unable to resolve host/address '{0}'", "nie można odnaleźć serwera '{0}'", true},
    {XE::NetAcc_ConnSocket, "unable to connect socket for URL '{0}'", "nie można połączyć się z '{0}'", true},
    {XE::NetAcc_ReadSocket, "unable to read from socket for URL '{0}'", "nie można odczytać danych z '{0}'", true},
    {XE::URL_MalformedURL, "malformed URL", "niepoprawny adres URL"},
    {XE::URL_UnsupportedProto1, "URL protocol '{0}' is unsupported", "nieobsługiwany protokół adresu '{0}'", true},
    {XE::URL_UnsupportedProto, "unsupported protocol in URL", "nieobsługiwany protokół adresu"},
    {XE::Reader_CouldNotDecodeFirstLine, "unable to decode first line in entity '{0}'", "nie można odczytać pierwszej linii '{0}' (nieznane kodowanie)", true},
};

// A form's English text as a pattern: "{n}" becomes a capture.
struct Compiled {
    // Copied from the row, so that TranslateExcept can search the compiled list without going back
    // to kForms.
    int code;
    // One "(.*)" for each placeholder, in the order in which the English text has them.
    std::regex pattern;
    // For UTF8_FormatError this holds 1, 0, 2, so the first capture goes to values[1], the second
    // to values[0] and the third to values[2]. It is empty for a text without values, which tells
    // TranslateExcept that there is nothing to read from the message.
    std::vector<int> order;  // which {n} each capture is
    // Points at a string literal of kForms, so it is valid for the whole run and nobody has to
    // free it.
    const char* polish;
    // Lets Worded add what ValueHint says about values[0].
    bool hint;
    // Worded then treats values[1] as the failed expression: it tries to put it in words and hands
    // it to ValueHint, which withholds some hints when the pattern shows they would not fit.
    bool withPattern;  // {1} is a regular expression
};

// Turns the rows of kForms into matchers and keeps their order, on which TranslateForm depends.
// Each English text becomes an anchored regular expression, with its placeholders as captures and
// everything else literal.
const std::vector<Compiled>& CompiledForms() {
    // Compiling a std::regex costs much more than using it, and a document may bring many errors,
    // so the whole list is compiled at the first call and reused. The initialisation of a local
    // static runs once even when several threads arrive together.
    static const std::vector<Compiled> compiled = [] {
        std::vector<Compiled> out;
        for (const Form& form : kForms) {
            std::string english = form.english;
            std::string regex = "^";
            std::vector<int> order;
            // For "value '{0}' has length '{1}' which ..." the loop writes "value '(.*)' has
            // length '(.*)' which ..." and collects 0 and 1 in order. For "invalid byte '{1}' at
            // position {0} ..." it collects 1 first and then 0.
            for (std::size_t i = 0; i < english.size(); ++i) {
                // The size test comes before english[i + 2] is read, so a brace near the end of a
                // text is taken as a plain character and nothing is read past the string.
                if (english[i] == '{' && i + 2 < english.size() && english[i + 2] == '}') {
                    // The capture is greedy and the rest of the text has to fit after it, so a
                    // quote inside a value does not end it: "value 'O'Neil' not in enumeration"
                    // captures O'Neil. It may also be empty, which is how an empty value gets
                    // through.
                    regex += "(.*)";
                    // Subtracting '0' turns the digit into an index of values, so '2' becomes 2.
                    // That works for one digit, and Match has room for the indexes 0 to 3.
                    order.push_back(english[i + 1] - '0');
                    // With the loop's own increment this steps over all three characters of "{0}".
                    i += 2;
                    continue;
                }
                // Without the escape the dot in "after '.'" would accept any character, and a
                // bracket or star in a new row would change the expression or make std::regex
                // throw while the list is built.
                if (std::string("\\^$.|?*+()[]{}").find(english[i]) != std::string::npos) regex += '\\';
                regex += english[i];
            }
            regex += "$";
            // Told by the words of the English text, not by a field of Form. A new row that
            // contains "regular expression" must therefore keep the value in {0} and the
            // expression in {1}, because Worded reads them from there.
            const bool withPattern = std::string(form.english).find("regular expression") != std::string::npos;
            // Rows are appended one for one, so the place of a row in kForms is also its rank when
            // texts are compared.
            out.push_back({form.code, std::regex(regex), order, form.polish, form.hint, withPattern});
        }
        // An expression that does not compile would throw from here, at the first error that needs
        // the list rather than at program start.
        return out;
    }();
    return compiled;
}

// "6 znaków", "3 cyfr" with the plural the number takes.
std::string WithPlurals(const std::string& sentence) {
    // Nine digits at most keep std::stoll below far inside the range of long long. The word
    // boundary stops "cyfr" from matching the start of "cyfry", which already has its ending. A
    // number with no noun right after it, such as the limit in "a może mieć najwyżej 5", is left
    // alone.
    static const std::regex counted(R"((\d{1,9}) (znaków|cyfr)\b)");
    std::string out;
    // Marks the start of the text not yet copied to out. Every round copies what lies before the
    // match, writes the number and noun anew, and moves this mark behind the match.
    auto from = sentence.cbegin();
    // The matches hold iterators into sentence, which is why the result grows in a separate
    // string: changing sentence itself would make those iterators invalid.
    for (std::sregex_iterator it(sentence.begin(), sentence.end(), counted), end; it != end; ++it) {
        const std::smatch& match = *it;
        // Copies the untouched words between the previous match and this one.
        out.append(from, match[0].first);
        const long long n = std::stoll(match[1].str());
        // "ma 2 cyfr po kropce" becomes "ma 2 cyfry po kropce", while "5 cyfr" comes out as it
        // was. The noun found decides which three forms Count may choose from, and Count writes
        // the number as well, so the number is not added separately.
        out += match[2].str() == "znaków" ? text::Count(n, "znak", "znaki", "znaków") : text::Count(n, "cyfra", "cyfry", "cyfr");
        from = match[0].second;
    }
    // The tail after the last match. When nothing matched, this is the whole sentence, returned
    // unchanged.
    out.append(from, sentence.cend());
    return out;
}

// A byte Xerces could not decode, as it can be shown: "0xBF", or "" when
// what came is no longer the byte.
std::string ShownByte(const std::string& value) {
    // A single printable ASCII character is shown as it stands. The cast matters where char is
    // signed, since a byte such as 0xBF would otherwise be compared as a negative number.
    if (value.size() == 1 && static_cast<unsigned char>(value[0]) >= 0x20 && static_cast<unsigned char>(value[0]) < 0x7F) return value;
    // Accepts "0xBF", but not a bare "0x" without digits after it.
    if (value.size() > 2 && value.compare(0, 2, "0x") == 0) return value;
    // A single byte outside printable ASCII ends up here, and so does an empty value. Worded then
    // removes the brackets that would have held it.
    return "";
}

// Makes the sentence for a row whose values are known; TranslateForm and TranslateExcept both end
// here. It fills the Polish wording, replaces it when the pattern or the type can be said in
// words, and finally adds a hint. The callers must pass four values, since values[0] and values[1]
// are read without a size check.
std::string Worded(const Compiled& form, std::vector<std::string> values) {
    // The range test relies on XMLExcepts numbering the five UTF-8 codes as one block, from
    // UTF8_FormatError to UTF8_Exceeds_BytesLimit.
    if (form.code >= XE::UTF8_FormatError && form.code <= XE::UTF8_Exceeds_BytesLimit) {
        // Positions and sequence lengths pass through ShownByte too and may come back empty. This
        // does no harm, as the Polish sentences of these codes name just the bytes.
        for (std::string& value : values) value = ShownByte(value);
    }
    // Plurals are settled after filling, because the number that decides the ending is known only
    // then: "ma {1} znaków" with 2 first reads "ma 2 znaków" and then "ma 2 znaki".
    std::string sentence = WithPlurals(Fill(form.polish, values));
    // A byte that could not be shown leaves no empty brackets behind.
    for (const char* empty : {" (bajt )", " (bajty  )", " (bajty )"}) {
        // The three spellings are what the UTF-8 wordings leave when their bytes are empty; two
        // empty bytes leave two blanks, hence "(bajty  )". A change to the brackets in kForms has
        // to be repeated in this list.
        const std::size_t at = sentence.find(empty);
        // The blank before the bracket goes as well, so "w UTF-8 (bajt ); zapisz plik" becomes "w
        // UTF-8; zapisz plik".
        if (at != std::string::npos) sentence.erase(at, std::string(empty).size());
    }
    // A pattern in words, and the expression itself only where they
    // cannot be told; a type by what it holds, not by its name.
    if (form.withPattern) {
        // Empty when the expression has no known wording; the filled sentence, which shows the
        // expression itself, then stands.
        const std::string words = hints::PatternInWords(values[1]);
        // Replaces the whole sentence and does not add to it. With the words "dokładnie 10 cyfr"
        // the value ABC gives "wartość 'ABC' nie ma wymaganej postaci: dokładnie 10 cyfr". The
        // plurals in such words are already right, so WithPlurals is not needed again.
        if (!words.empty()) sentence = "wartość '" + values[0] + "' nie ma wymaganej postaci: " + words;
    }
    // Remembers that the sentence now describes the type's form, which makes the general hint
    // below superfluous.
    bool typeWorded = false;
    if (form.code == XE::VALUE_Invalid_Name) {
        // In this row {1} is the name of a type, such as dateTime. An unknown type gives no words,
        // and the sentence then keeps the name.
        const std::string words = words::TypeWords(values[1]);
        typeWorded = !words.empty();
        if (typeWorded) sentence = "wartość '" + values[0] + "' nie jest " + words;
    }
    // The words of a type already say how it is written.
    if (form.hint && !typeWorded) {
        // The pattern goes along where there is one, because ValueHint does not advise dropping a
        // country prefix when the pattern starts with "[A-Z]". Other rows pass an empty pattern,
        // which switches off the test for blanks inside a code in capitals.
        const std::string hint = hints::ValueHint(values[0], form.withPattern ? values[1] : std::string());
        // The value 19.9.1985 in an invalid date gives "wartość '19.9.1985' nie jest datą w
        // postaci RRRR-MM-DD; datę zapisuje się jako RRRR-MM-DD (tu: 1985-09-19)". Without a hint
        // no semicolon is added.
        if (!hint.empty()) sentence += "; " + hint;
    }
    return sentence;
}

// The values of a form's text, or false when the text is not of that form.
bool Match(const Compiled& form, const std::string& text, std::vector<std::string>& values) {
    // Holds iterators into text, not copies, so the captures are usable as long as the caller's
    // string lives; they are copied out before returning.
    std::smatch match;
    // On failure values keeps what the caller had in it. The whole text must fit, not a part of
    // it.
    if (!std::regex_match(text, match, form.pattern)) return false;
    // Four places whatever the form uses, so that Worded can read values[1] for a form with a
    // single placeholder and find it empty.
    values.assign(4, "");
    // Capture 0 is the whole match, hence i + 1. The order list sends each capture to the index
    // its placeholder names, so the Polish wording sees the same numbering as the English.
    for (std::size_t i = 0; i < form.order.size(); ++i)
        values[static_cast<std::size_t>(form.order[i])] = Cut(match[i + 1].str());
    return true;
}

// The Polish for one of the datatype validator's or the reader's texts, or "".
std::string TranslateForm(const std::string& english) {
    // Line breaks or a full stop at the end would otherwise keep the anchored expressions from
    // matching.
    const std::string text = Trimmed(english);
    std::vector<std::string> values;
    // Goes by the text because the codes that lead here, such as DatatypeError, say just that some
    // value was wrong. The first form that fits decides, so the order of kForms counts. The text
    // "value 'a:b' is invalid NCName" stops at the NCName row, before the general row for invalid
    // names is tried.
    for (const Compiled& form : CompiledForms())
        if (Match(form, text, values)) return Worded(form, values);
    // No form fits, for instance when the validator words its message in another way. Reason then
    // decides what to give instead.
    return "";
}

// The Polish for an error Xerces reported with one of its XMLExcepts codes:
// the values are the parameters when given, else they are read from the text.
std::string TranslateExcept(const EngineError& e) {
    // Here the code picks the row, so the broad texts cannot take each other's place as they can
    // in TranslateForm.
    for (const Compiled& form : CompiledForms()) {
        if (form.code != e.code) continue;
        // The parameters match {0}..{3} in order. They are cut as Match cuts its captures, so both
        // ways lead to the same length of sentence.
        std::vector<std::string> values = {Cut(e.str1), Cut(e.str2), Cut(e.str3), Cut(e.str4)};
        // An empty str1 may mean that no parameters came or that the value itself is empty, and
        // the message settles it. From "value '' not in enumeration" Match reads an empty value,
        // and Worded ends the sentence with "pole jest puste". If the message does not fit, the
        // search goes on to another row with this code. Forms without placeholders skip the test,
        // having nothing to read.
        if (values[0].empty() && !form.order.empty() && !Match(form, Trimmed(e.message), values)) continue;
        return Worded(form, values);
    }
    // Reached for a code without a row, or when the values could not be found; a sentence with
    // holes is not made up.
    return "";
}

// Xerces names some things "{namespace}local"; the document writes them
// with a prefix, which for the two reserved namespaces is known.
std::string WrittenNames(std::string value) {
    // These have to be replaced before RewriteAll runs, since it would drop the namespace and
    // leave "nil" where the document has "xsi:nil".
    static const std::pair<const char*, const char*> reserved[] = {
        {"{http://www.w3.org/2000/xmlns/}", "xmlns:"},
        {"{http://www.w3.org/XML/1998/namespace}", "xml:"},
        {"{http://www.w3.org/2001/XMLSchema-instance}", "xsi:"},
    };
    // All occurrences are replaced, because one parameter may name several things. The replacement
    // is shorter and contains no brace, so the search from the same place moves forward and ends.
    for (const auto& name : reserved) {
        const std::string from = name.first;
        for (std::size_t at = value.find(from); at != std::string::npos; at = value.find(from, at))
            value.replace(at, from.size(), name.second);
    }
    // A Names object that has learned nothing knows no prefixes, so other names in braces are
    // reduced to their local part.
    return text::Names().RewriteAll(value);
}

// "atrybut waluta: " before a sentence about an attribute's value, as the
// libxml2 reasons name it.
std::string AttributePart(const EngineError& e) {
    // Empty when the value belongs to the element itself, so callers can put it in front without a
    // test. The name is cut because it comes from the document and may be of any length.
    return e.attribute.empty() ? std::string() : "atrybut " + Cut(e.attribute) + ": ";
}

// Words a validity or parser error. Special cases come first: content models, then a listed
// enumeration, then a known fixed value, then codes that merely carry another text; the table is
// used for the rest. The table must be the one of e.engine, because the same number means
// different errors in the two. An empty result means that there is no good wording and the
// engine's text should be shown.
std::string Reason(const EngineError& e, const std::unordered_map<int, const char*>& table) {
    // Names are shortened before cutting. The other way round a long namespace could use up the
    // 200 bytes, or the cut could fall inside the braces and leave a name that RewriteAll does not
    // recognise.
    std::vector<std::string> values = {Cut(WrittenNames(e.str1)), Cut(WrittenNames(e.str2)), Cut(WrittenNames(e.str3)),
                                       Cut(WrittenNames(e.str4))};
    // Content models in plain words.
    if (e.engine == EngineError::Engine::XercesValidity) {
        // Xerces gives the model as the second parameter here, the first being the element. The
        // uncut str2 is used, since a cut model would lose its closing bracket and its last items;
        // the list made from it is limited to ten items anyway.
        if (e.code == V::ElementNotValidForContent && !e.str2.empty()) values[1] = hints::ContentModelInWords(e.str2);
        // For these two codes the model is the first parameter: "(a|b)" is shown as "jeden z: a,
        // b". A model without items, "()", gives an empty text, and the check for empty values
        // further down then leaves the error to the engine's own text.
        if ((e.code == V::NotEnoughElemsForCM || e.code == V::EmptyNotValidForContent) && !e.str1.empty())
            values[0] = hints::ContentModelInWords(e.str1);
    }
    // Codes whose one parameter is a text of the datatype validator or the reader.
    const bool carriesText =
        (e.engine == EngineError::Engine::XercesValidity &&
         (e.code == V::DatatypeError || e.code == V::DisplayErrorMessage || e.code == V::DatatypeValidationFailure)) ||
        (e.engine == EngineError::Engine::XercesParser &&
         (e.code == E::XMLException_Fatal || e.code == E::XMLException_Error || e.code == E::XMLException_Warning));
    // The values an enumeration allows and an element's fixed value, where
    // the grammar gave them (Xerces' own text names neither).
    if (e.engine == EngineError::Engine::XercesValidity && e.code == V::DatatypeError && !e.allowed.empty()) {
        // Checks that the complaint really is about the enumeration, since a type with listed
        // values can fail for another reason too. Other datatype texts go on to TranslateForm. The
        // blanks allowed at the end are needed because this text is not trimmed first.
        static const std::regex notInEnumeration(R"(value '(.*)' not in enumeration\s*)");
        std::smatch match;
        // The validator's text normally comes as the parameter; the message is read when the
        // parameter is empty.
        const std::string datatypeText = !e.str1.empty() ? e.str1 : e.message;
        // Has to return before the translation of carried texts, where the same message would
        // match the general enumeration row and lose the list of allowed values.
        if (std::regex_match(datatypeText, match, notInEnumeration))
            return AttributePart(e) + text::NotAllowedSentence(match[1].str(), e.allowed);
    }
    // Without the fixed value the table's sentence for this code is used, which says that the
    // content differs but not what it should be.
    if (e.engine == EngineError::Engine::XercesValidity && e.code == V::FixedDifferentFromActual && !e.fixedValue.empty())
        return "treść elementu '" + Cut(WrittenNames(e.str1)) + "' różni się od wartości stałej " + text::Quoted(e.fixedValue) +
               " wymaganej przez schemat";
    // The parameter of these codes is a whole English sentence. Putting it into a Polish wording
    // as a value would mix the languages, so it is translated by its form.
    if (carriesText) {
        const std::string translated = TranslateForm(!e.str1.empty() ? e.str1 : e.message);
        if (!translated.empty()) return translated;
        // This code's parameter may be the bare value rather than a sentence, and the table has a
        // wording for that: "nie udało się sprawdzić wartości '{0}'". The lookup with at() cannot
        // throw as long as the caller pairs the XercesValidity engine with ValidityTexts.
        if (e.code == V::DatatypeValidationFailure && e.engine == EngineError::Engine::XercesValidity && !e.str1.empty())
            return Fill(table.at(e.code), values);
        // The general entry of the table is passed over on purpose of detail: ReasonFor then shows
        // the engine's text, which says more than "wartość nie pasuje do typu".
        return "";
    }
    const auto text = table.find(e.code);
    // A code without an entry, for example one from a newer Xerces, falls back to the engine's own
    // text and does not fail.
    if (text == table.end()) return "";
    const std::string pattern = text->second;
    // Refuses a sentence with a hole in it: RequiredAttrNotProvided without str1 would read
    // "brakuje wymaganego atrybutu ''". Values that the wording does not mention may be empty. A
    // value that is truly empty in the document counts as missing too, so DoesNotMatchEnumList for
    // an empty attribute keeps the engine's own text.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (pattern.find("{" + std::to_string(i) + "}") != std::string::npos && values[i].empty()) return "";
    return Fill(pattern, values);
}

}  // namespace

// Entry for all three Xerces engines; ReasonFor sends libxml2 errors elsewhere. It chooses the way
// to word the error and puts the place in front as the last step, so the functions above return
// bare sentences and must not add the path themselves.
std::string XercesReason(const EngineError& e) {
    // The counterpart, for errors from the exception domain, of the enumeration case in Reason.
    // The code already says what went wrong, so no text has to be matched. For the attribute kod
    // with the value C where A and B are allowed, the sentence is "atrybut kod: wartość 'C' jest
    // niedozwolona; dozwolona jest jedna z wartości: A, B".
    if (e.engine == EngineError::Engine::XercesDatatype && e.code == XE::VALUE_NotIn_Enumeration && !e.allowed.empty())
        return Located(e, AttributePart(e) + text::NotAllowedSentence(e.str1, e.allowed));
    // Datatype codes are numbered by XMLExcepts and have their own list. The other two engines
    // share Reason and differ in the table, which is chosen here by the engine because the code
    // alone would be ambiguous.
    const std::string sentence = e.engine == EngineError::Engine::XercesDatatype ? TranslateExcept(e)
                                 : Reason(e, e.engine == EngineError::Engine::XercesValidity ? ValidityTexts() : ParserTexts());
    // Must come before Located, which would put the path in front of nothing; ReasonFor would take
    // that for a wording and drop the engine's text.
    if (sentence.empty()) return "";
    return Located(e, sentence);
}

// Codes with an entry in ValidityTexts. Being listed does not promise a sentence for every error
// with that code, since Reason still returns nothing when a needed value is missing or a carried
// text is not recognised.
std::vector<int> XercesValidityCodes() {
    std::vector<int> codes;
    for (const auto& entry : ValidityTexts()) codes.push_back(entry.first);
    // The map has no fixed order of iteration; sorting gives callers the same list on every
    // platform. Its keys are unique, so no duplicates have to be removed.
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Taken from kForms directly, so listing the codes does not compile the expressions.
std::vector<int> XercesDatatypeCodes() {
    std::vector<int> codes;
    for (const Form& form : kForms) codes.push_back(form.code);
    // Sorting must come before std::unique, which drops equal neighbours and nothing else.
    std::sort(codes.begin(), codes.end());
    // An array, unlike the maps, can hold one code in several rows, one for each English wording,
    // and TranslateExcept is ready for that. The caller still gets each code once.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// Codes with an entry in ParserTexts, under the same reservation as for validity. A number here
// may also occur in the validity list with another meaning, so the lists are of use only together
// with their engine, as TranslatedCodes keeps them.
std::vector<int> XercesParserCodes() {
    std::vector<int> codes;
    for (const auto& entry : ParserTexts()) codes.push_back(entry.first);
    std::sort(codes.begin(), codes.end());
    return codes;
}

}  // namespace zv::messages::detail
