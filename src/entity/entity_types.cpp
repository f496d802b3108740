#include "entity/json_convert_content.h"

#include "entity/app_version_entity.h"
#include "entity/question_list_entity.h"

// Every record type the service replies are converted into, under the name a conversion asks
// for. A record type added to the program is registered here, once.
void registerEntityTypes(JsonConvertClassCollection& classes)
{
    classes.add<AppVersionEntity>("AppVersionEntity");
    classes.add<AppVersionInfo>("AppVersionInfo");
    classes.add<QuestionListEntity>("QuestionListEntity");
    classes.add<QuestionListContent>("QuestionListContent");
    classes.add<QuestionListContentContent>("QuestionListContentContent");
}
